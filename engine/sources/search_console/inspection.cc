// URL Inspection of key pages: the pages with the most Search Console
// clicks, then the crawl's indexable pages with the most internal links, at
// most --inspect of them, one request each, within the step budget.
#include <algorithm>
#include <cstdio>
#include <set>

#include "core/endpoints.h"
#include "core/numbers.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "search_console.h"
#include "sources/client/source_names.h"
#include "sources/client/source_store.h"

namespace zelto::gsc {

namespace {

constexpr int QUIET_LIMIT = 3;     // unanswered requests in a row that end the step
constexpr std::size_t EVERY = 25;  // pages between progress lines

void say(const std::string& text) {
  std::printf("Google Search Console: %s\n", text.c_str());
  std::fflush(stdout);
}

// The error of an answer that was no answer Google meant (none came, it
// came too late, or it could not be read), or null.
Json unanswered(const std::optional<Json>& res) {
  if (!res || !res->is_object() || res->empty()) return nullptr;
  auto e = res->find("error");
  if (e == res->end() || !e->is_object() || e->empty()) return nullptr;
  Json code = e->value("code", Json());
  return code == "no answer" || code == "time limit" ? *e : Json(nullptr);
}

// Why QUIET_LIMIT answers in a row ended the step, in the words of the last
// ("Google answered with something that is not JSON (garbage) 3 times in a
// row").
std::string quiet_said(const Json& last) {
  return "Google " + sources::failure_said(last) + " " + std::to_string(QUIET_LIMIT) +
         " times in a row";
}

// The pages URL Inspection did not inspect, and why.
struct Refused {
  std::size_t pages = 0;
  Json first;        // the first error answer's error, null for none
  std::string stop;  // why the step stopped early, "" when it did not

  void add(const std::optional<Json>& res) {
    ++pages;
    if (!first.is_null()) return;
    first = res && res->is_object() && res->contains("error") ? (*res)["error"]
                                                              : Json{{"code", "no answer"}};
  }

  // "it answered 401 (...) for 13 of 13 pages; the 16 earlier inspections
  // are kept".
  std::string said(std::size_t asked, std::size_t listed, std::int64_t kept) const {
    std::string out;
    if (pages > 0) {
      out = "it " + sources::failure_said(first) + " for " +
            format_thousands(static_cast<std::int64_t>(pages)) + " of " +
            format_thousands(static_cast<std::int64_t>(asked)) + " pages";
    }
    if (!stop.empty() && asked == 0) {
      // Nothing was asked on this read: it failed by not being asked.
      out = "it was not asked" + std::string(kept > 0 ? " again" : "") + ": " + stop;
    } else if (!stop.empty()) {
      out += (out.empty() ? "" : ", and ") + std::string("it stopped after ") +
             format_thousands(static_cast<std::int64_t>(asked)) + " of " +
             format_thousands(static_cast<std::int64_t>(listed)) + " pages: " + stop;
    }
    if (kept > 0) {
      out += "; the " + format_thousands(kept) + " earlier inspections are kept";
    }
    return out;
  }
};

}  // namespace

std::vector<std::string> key_pages(checks::Crawl& c) {
  std::vector<std::string> want(c.indexable().begin(), c.indexable().end());
  const auto& links = c.inlinks();
  auto count = [&](const std::string& u) { return links.of(u); };
  std::stable_sort(want.begin(), want.end(), [&](const std::string& a, const std::string& b) {
    auto x = count(a), y = count(b);
    return x != y ? x > y : a < b;
  });
  return want;
}

std::string stored_number(const char* field) {
  std::string path = std::string("'$.") + field + "'";
  return "CASE WHEN json_type(data, " + path + ") IN ('integer', 'real') THEN json_extract(data, " +
         path + ") ELSE 0 END";
}

std::size_t inspect_pages(sql::Db& db, checks::Crawl* c, long long cap, const Context& ctx,
                          const std::string& property, std::vector<std::string>& failed) {
  std::vector<std::string> list;
  std::set<std::string> seen;
  auto add = [&](const std::string& u) {
    if (static_cast<long long>(list.size()) >= cap) return false;
    if (seen.insert(u).second) list.push_back(u);
    return true;
  };
  if (c && cap > 0) {
    // Most clicks first; equal clicks in the order the report gave them.
    db.each("SELECT key FROM source_rows WHERE source='gsc' AND kind='page' ORDER BY " +
                stored_number("clicks") + " DESC, rowid",
            {}, [&](const sql::Row& r) { return add(r[0].as_text()); });
    for (const auto& u : key_pages(*c)) {
      if (!add(u)) break;
    }
  }
  std::string count = format_thousands(static_cast<std::int64_t>(list.size()));
  if (!list.empty()) say("URL Inspection of " + count + " pages");
  std::string url = endpoint("GOOGLE_URL_INSPECTION") + "/v1/urlInspection/index:inspect";
  std::vector<std::pair<std::string, Json>> got;
  Refused refused;
  int quiet = 0;
  Json last_quiet;
  std::size_t asked = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (ctx.calls->out_of_time() || quiet >= QUIET_LIMIT) {
      refused.stop = quiet < QUIET_LIMIT ? "the step's time was up" : quiet_said(last_quiet);
      say("URL Inspection stopped after " + format_thousands(static_cast<std::int64_t>(i)) +
          " of " + count + " pages: " + refused.stop);
      break;
    }
    if (i != 0 && i % EVERY == 0) {
      say("URL Inspection, " + format_thousands(static_cast<std::int64_t>(i)) + " of " + count +
          " pages");
    }
    const std::string& u = list[i];
    auto res = ctx.calls->json("gsc-inspect-" + sources::page_name(u), url,
                               Json{{"inspectionUrl", u}, {"siteUrl", property}}, ctx.hdr);
    ++asked;
    last_quiet = unanswered(res);
    quiet = last_quiet.is_null() ? 0 : quiet + 1;
    if (res && res->is_object() && !res->empty() && !res->contains("error")) {
      got.emplace_back(u, res->value("inspectionResult", Json::object()));
    } else if (ctx.calls->live() || res) {
      // An error answer (or none) is a page Google did not inspect; a
      // replayed run without a recorded answer for the page asked nothing.
      refused.add(res);
    }
  }
  const bool failed_part = !refused.stop.empty() || refused.pages > 0;
  std::int64_t kept = 0;
  if (!failed_part) {
    db.execute("DELETE FROM source_rows WHERE source='gsc' AND kind='inspection'");
  } else {
    // A read that failed replaces only the pages it inspected: the earlier
    // read's inspections of the others stay.
    for (const auto& [u, result] : got)
      db.execute("DELETE FROM source_rows WHERE source='gsc' AND kind='inspection' AND key=?", {u});
    kept = sources::rows_held(db, "gsc", "inspection");
    failed.push_back("inspection");
    sources::setting(db, "source_gsc_failed", sources::join(failed, ","));
  }
  for (const auto& [u, result] : got) sources::put(db, "gsc", "inspection", u, result);
  if (failed_part) {
    const std::string reason = refused.said(asked, list.size(), kept);
    say("URL Inspection failed: " + reason);
    sources::part_outcome(db, "gsc", "inspection", "URL Inspection",
                          kept > 0 ? sources::part::KEPT : sources::part::FAILED, reason);
  } else if (!list.empty()) {
    sources::part_outcome(db, "gsc", "inspection", "URL Inspection", sources::part::READ);
  }
  db.commit();
  return got.size();
}

}  // namespace zelto::gsc
