// IN-008B and TE-034: pages that lose main text or navigation without the
// resources robots.txt blocks, and user-triggered AI fetchers that are
// refused where robots.txt lets them in.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/json.h"
#include "core/text.h"
#include "core/url_split.h"
#include "crawl/robots/robots.h"
#include "fetches.h"

namespace zelto::checks::fetches_group {

namespace {

// Compares stored measurements of pages seen under two conditions. blocked_resources() reads a
// JSON object from each probe row, sets the word and link counts with the blocked resources
// allowed against those with them refused, and lets evidence() word the loss. ai_fetchers() reads
// the bot view file of the run and reports a refused agent only where the saved robots.txt allows
// it. Absent or unreadable measurements in a row make its page not checkable instead of raising a
// finding.
constexpr std::size_t kResourceCut = 90;

std::string cut(std::string_view text, std::size_t n) {
  std::u32string u = to_u32(repair_utf8(text));
  if (u.size() > n) u.resize(n);
  return from_u32(u);
}

std::string origin_of(const std::string& url) {
  try {
    UrlSplit p = url_split(url);
    return p.scheme + "://" + p.netloc;
  } catch (const std::exception&) {
    return "";
  }
}

// contains() has to come first, because operator[] on a const Json requires the key to exist.
bool measured(const Json& j, const char* key) {
  return j.contains(key) && j[key].is_array() && !j[key].empty();
}

// Call it only once measured() has accepted both "allowed" and "refused", as they are read below
// without a test.
std::string evidence(const Json& j) {
  std::vector<std::string> bl;
  if (j.contains("blocked") && j["blocked"].is_array()) {
    for (const Json& b : j["blocked"])
      bl.push_back(b.is_string() ? b.get<std::string>() : b.dump());
  }
  // The placeholder keeps front() valid when the row lists no blocked resource.
  if (bl.empty()) bl = {"?"};
  std::set<std::string> un;
  if (j.contains("unreachable") && j["unreachable"].is_array()) {
    for (const Json& u : j["unreachable"])
      if (u.is_string()) un.insert(u.get<std::string>());
  }
  const bool many = bl.size() > 1;
  const std::string first_host = origin_of(bl.front());
  std::string e = cut(bl.front(), kResourceCut);
  // Two resources read "and 1 other resource", three read "and 2 other resources"; many also picks
  // the verbs and pronouns further down.
  if (many) {
    e += " and " + std::to_string(bl.size() - 1) + " other resource" + (bl.size() > 2 ? "s" : "");
  }
  e += " ";
  // Separates a robots.txt that could not be fetched, where the disallow is only assumed, from one
  // whose rules really block. The host of the quoted resource decides.
  if (un.count(first_host)) {
    e += std::string("count") + (many ? "" : "s") + " as disallowed for Googlebot because " +
         first_host +
         "/robots.txt could not be fetched from this computer (a timeout, network error, 429 or "
         "5xx means everything is disallowed, RFC 9309 2.3.1.4; check whether Google can fetch "
         "it)";
  } else {
    e += std::string(many ? "are" : "is") + " disallowed for Googlebot by " +
         (many ? "their" : "its") + " own site";
  }
  const Json& a = j["allowed"];
  const Json& r = j["refused"];
  e += std::string("; with ") + (many ? "them" : "it") + " refused the page shows " +
       std::to_string(r[0].get<std::int64_t>()) + " words of main text and " +
       std::to_string(r[1].get<std::int64_t>()) + " navigation links instead of " +
       std::to_string(a[0].get<std::int64_t>()) + " and " +
       std::to_string(a[1].get<std::int64_t>());
  return e;
}

}  // namespace

Final blocked_resources(Crawl& c, const Frame& f) {
  const auto html = static_cast<std::int64_t>(c.html().size());
  const auto rendered = static_cast<std::int64_t>(c.rendered().size());
  // Tested before the fetched mark, since without any rendered page there is nothing to render
  // again, and all HTML pages count as not checkable.
  if (rendered == 0) return {{}, 0, html, "rendered pages (" + c.rendering_off_words() + ")"};
  if (!f.fetched) return {{}, 0, rendered, std::string(WHY) + ", not made for this crawl"};
  Final out;
  std::int64_t not_compared = 0;
  std::string reason;
  for (const Probe& row : f.rows("rendered without blocked resources")) {
    // An empty, broken or non-object body ends up as an empty object, so one bad row counts as not
    // compared and the loop goes on.
    Json j = Json::object();
    try {
      std::string body = row.body.value_or("");
      j = loads(body.empty() ? "{}" : body);
      if (!j.is_object()) j = Json::object();
    } catch (const std::exception&) {
      j = Json::object();
    }
    if (!measured(j, "allowed") || !measured(j, "refused")) {
      ++not_compared;
      // Only the first row's reason is kept, and it stands for all the uncompared pages in the
      // needs text.
      if (reason.empty()) {
        reason = j.contains("error") && j["error"].is_string() ? j["error"].get<std::string>()
                                                               : "not rendered again";
      }
      continue;
    }
    const std::int64_t a0 = j["allowed"][0].get<std::int64_t>(),
                       a1 = j["allowed"][1].get<std::int64_t>();
    const std::int64_t r0 = j["refused"][0].get<std::int64_t>(),
                       r1 = j["refused"][1].get<std::int64_t>();
    const std::int64_t dw = a0 - r0, dl = a1 - r1;
    // Words must drop by at least 20 and by a tenth: 150 to 130 is flagged (20, 13%), 300 to 280
    // is not (7%). Any change in navigation links is enough by itself, a gain included. max()
    // keeps the divisor above zero.
    const bool flagged =
        (dw >= 20 &&
         static_cast<double>(dw) / static_cast<double>(std::max<std::int64_t>(a0, 1)) >= 0.1) ||
        dl != 0;
    if (flagged) out.findings.push_back({row.url, evidence(j)});
  }
  // The two counts add up to the HTML pages: of 100 pages with 60 rendered and 2 not compared, 58
  // are judged and 42 not checkable. Rendered pages without a row count as judged.
  out.judged = rendered - not_compared;
  out.not_checkable = html - rendered + not_compared;
  out.needs = "rendered pages and the robots.txt of the sites they load from";
  if (not_compared > 0) {
    out.needs += " (not compared on " + std::to_string(not_compared) + " page" +
                 (not_compared > 1 ? "s" : "") + " with blocked resources: " + reason + ")";
  }
  return out;
}

Final ai_fetchers(Crawl& c) {
  const std::filesystem::path file = c.run() / "bot_view.json";
  if (!std::filesystem::exists(file)) {
    return {{}, 0, 1, "the AI bot view (AI bots tab), not run for this crawl"};
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const Json view = loads(ss.str());
  const robots::Robots rules = robots::Robots::from_setting(c.setting("robots_txt"));
  // A view without a pages array is treated as one with no pages: nothing judged, no findings.
  const Json pages =
      view.contains("pages") && view["pages"].is_array() ? view["pages"] : Json::array();
  Final out{{}, static_cast<std::int64_t>(pages.size()), 0, "the AI bot view: "};
  for (std::size_t i = 0; i < LIVE.size(); ++i) out.needs += (i ? ", " : "") + LIVE[i];
  out.needs +=
      " with borrowed user agents from this computer (the real fetchers' IP addresses are not "
      "used; Google's, Amazon's, Meta's and Mistral's user-triggered fetchers are not tried)";
  for (const Json& page : pages) {
    // Where the plain visitor gets no 200 either, a refusal says nothing about the agent.
    if (page.at("visitor").at("status") != 200) continue;
    const std::string url = page.at("url").get<std::string>();
    const Json& cells = page.at("cells");
    for (const std::string& agent : LIVE) {
      // An agent without a cell gets an empty object, hence an empty label, and is skipped below
      // instead of being taken for refused.
      Json cell = cells.contains(agent) && cells[agent].is_object() ? cells[agent] : Json::object();
      const std::string label = cell.value("label", std::string());
      if (label != "Refused" && label != "Stopped at a bot check") continue;
      // A refusal that robots.txt also asks for is consistent, so it is no finding.
      if (!rules.allowed(url, lower(agent))) continue;
      // Takes strings as they are, since dump() would put them in quotes, and lets numbers through
      // as digits.
      auto as_text = [](const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); };
      out.findings.push_back(
          {url, agent + "'s user agent, sent from this computer, gets " +
                    as_text(cell.value("status", Json())) + " (" + lower(label) + ", " +
                    as_text(cell.value("agree", Json())) +
                    " tries) where a visitor gets the page, and robots.txt allows it. Either the "
                    "server, firewall or CDN blocks it, or it tells a borrowed user agent from the "
                    "real fetcher (by IP address) and lets the real one in: check the logs or the "
                    "CDN's bot settings"});
      // One finding a page: if ChatGPT-User and Claude-User are both refused, only the first in
      // LIVE order is named.
      break;
    }
  }
  return out;
}

}  // namespace zelto::checks::fetches_group
