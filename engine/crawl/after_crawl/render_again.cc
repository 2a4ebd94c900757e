// Pages rendered again in the browser, once as the render step loads them
// (trackers aborted) and once with their blocked resources refused too,
// each render measured by the words of its body text and the links of its
// navigation and header. One browser context per render, closed before the
// next opens, so the two renders share no cache, cookies or storage.
#include "render_again.h"

#include "browser/client/client.h"
#include "crawl/crawler/crawler.h"
#include "crawl/render/render.h"
#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::fetch {

namespace {

constexpr int kWidth = 1366;
constexpr int kHeight = 900;
constexpr int kNavigationMs = 20000;
constexpr int kSettleMs = 500;
// The engine's own allowance around each browser request.
constexpr double kCallS = 40;

const char* const NAV_LINKS = "//nav//a[@href] | //header//a[@href]";
const char* const NO_BROWSER = "browser automation is unavailable";

Json trackers() {
  Json out = Json::array();
  for (std::string_view h : render::TRACKER_HOSTS) out.push_back(std::string(h));
  return out;
}

std::string name_of(const browser::BrowserError& e) {
  return !e.name.empty() ? e.name : !e.kind.empty() ? e.kind : "Error";
}

// One render of url with the given requests refused; its measure.
Json render_once(browser::Child& child, const std::string& url,
                 const std::vector<std::string>& refuse) {
  Json rules = {{"abort_urls", refuse}, {"abort_host_ends", trackers()}};
  const Json ctx = child.call("context", {{"user_agent", crawl::user_agent_text() + " Chrome"},
                                          {"viewport", {{"width", kWidth}, {"height", kHeight}}},
                                          {"rules", rules}})["context"];
  Json got;
  std::optional<browser::BrowserError> failed;
  try {
    const Json page = child.call("page_open", {{"context", ctx}})["page"];
    child.call("goto",
               {{"page", page},
                {"url", url},
                {"wait_until", "networkidle"},
                {"timeout_ms", kNavigationMs}},
               kCallS);
    child.call(
        "evaluate",
        {{"page", page},
         {"expression", "new Promise((r) => setTimeout(r, " + std::to_string(kSettleMs) + "))"}},
        kCallS);
    const auto [words, links] =
        measure(child.call("content", {{"page", page}}, kCallS).get<std::string>());
    got = Json::array({words, links});
  } catch (const browser::BrowserError& e) {
    failed = e;
  }
  child.call("context_close", {{"context", ctx}});
  if (failed) throw *failed;
  return got;
}

}  // namespace

std::pair<std::int64_t, std::int64_t> measure(const std::string& html) {
  try {
    crawl::Doc d = crawl::parse_decoded_html(html);
    const auto words = static_cast<std::int64_t>(checks::word_count(checks::body_text(d)));
    const auto links = static_cast<std::int64_t>(d.root().xpath(NAV_LINKS).size());
    return {words, links};
  } catch (const std::exception&) {
    return {0, 0};
  }
}

void render_again(std::vector<RenderAgain>& pages) {
  if (pages.empty()) return;
  std::unique_ptr<browser::Child> child;
  try {
    child = std::make_unique<browser::Child>();
  } catch (const browser::Unavailable&) {
    for (RenderAgain& p : pages) p.row["error"] = NO_BROWSER;
    return;
  }
  try {
    child->launch({.headless = true});
  } catch (const browser::BrowserError& e) {
    for (RenderAgain& p : pages) p.row["error"] = "Chrome did not start (" + name_of(e) + ")";
    child->close();
    return;
  }
  for (RenderAgain& p : pages) {
    for (const char* mode : {"allowed", "refused"}) {
      try {
        p.row[mode] = render_once(
            *child, p.url, std::string(mode) == "refused" ? p.blocked : std::vector<std::string>{});
      } catch (const browser::BrowserError& e) {
        p.row[mode] = nullptr;
        p.row["error"] = name_of(e);
      }
    }
  }
  child->close();
}

}  // namespace zelto::fetch
