// The HTML pages the crawl asked for and could not read (the fetch failed
// or timed out): no check read them, and every comparison with another
// crawl sets apart the flags that stand on them.
#include "core/numbers.h"
#include "facts.h"

namespace zelto::diagnose {

namespace {

// The failed pages named in the evidence at most.
constexpr std::int64_t kNamed = 5;

constexpr const char* WHY =
    "the checks did not read these pages, and a comparison with another crawl sets apart the "
    "flags that stand on them (a page not read makes no orphans of the pages it linked when a "
    "crawl last read it)";
constexpr const char* TO =
    "crawl again when the site answers them; a slow site may need fewer requests per second";

}  // namespace

void add_unread_pages_problem(Facts& f) {
  if (!f.db->has_table("urls")) return;
  const std::int64_t failed =
      f.db->scalar("SELECT count(*) FROM urls WHERE state = 'failed' AND kind = 'html'").as_int();
  if (failed == 0) return;
  Json named = Json::array();
  for (const sql::Row& r : f.db->query(
           "SELECT url, coalesce(reason, '') FROM urls WHERE state = 'failed' AND kind = 'html' "
           "ORDER BY url LIMIT ?",
           {kNamed})) {
    named.push_back(Json{{"url", r[0].as_text()}, {"reason", r[1].as_text()}});
  }
  const std::string first = named.at(0).at("url").get<std::string>();
  std::string what = failed == 1
                         ? "1 HTML page could not be read (its fetch failed or timed out): " + first
                         : format_thousands(failed) +
                               " HTML pages could not be read (their fetch failed or timed "
                               "out), such as " +
                               first;
  Json change = Json::object();
  change["setting"] = "rps";
  change["why"] = WHY;
  change["to"] = TO;
  Json evidence = Json::object();
  evidence["failed_html_pages"] = failed;
  evidence["pages"] = std::move(named);
  f.add("pages_not_read", std::move(what), std::move(evidence), Json::array({change}),
        "Historical Data \u203a the crawl \u203a Crawled URLs");
}

}  // namespace zelto::diagnose
