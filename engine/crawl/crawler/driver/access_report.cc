#include "access_report.h"

#include <map>
#include <regex>
#include <set>

#include "core/http_head.h"
#include "core/json_parse.h"
#include "core/site.h"
#include "core/sqlite.h"
#include "crawl/access/access.h"
#include "net/identity.h"
#include "net/online.h"
#include "platform_seen.h"
#include "store/safe_out.h"
#include "store/store.h"

namespace zelto::crawl {

namespace {

// The crawled site's pages, for the share that failed: each with its state,
// reason and status. Pages of another origin the crawl fetched from
// (another port of the same host) are that origin's, never the site's.
constexpr std::string_view kPages =
    "SELECT u.url, u.state, coalesce(u.reason,''), coalesce(r.status,0) FROM urls u "
    "LEFT JOIN responses r ON r.url=u.url WHERE u.kind='html' AND "
    "u.state IN ('fetched','failed','skipped') AND coalesce(u.reason,'')!='sample'";

struct Answer {
  int status = 0;
  access::HeaderPairs headers;
  std::string body;
};

struct UrlRow {
  std::string state, reason;
  bool robots_skipped() const {
    return state == "skipped" && (reason == "robots" || reason == "robots.txt");
  }
  // Failed with no answer: a page the site answered in a way the crawler
  // does not read keeps nobody out.
  bool failed_unanswered() const {
    return state == "failed" && reason.find(http::SITE_ANSWERED) == std::string::npos;
  }
};

std::optional<Answer> answer(Store& st, const std::string& u) {
  auto row = st.db.query_one("SELECT status, body_hash FROM responses WHERE url=?", {u});
  if (!row) return std::nullopt;
  Answer a;
  a.status = static_cast<int>((*row)[0].as_int());
  if (auto h = st.db.query_one("SELECT headers FROM headers WHERE url=?", {u})) {
    Json pairs = try_parse_json((*h)[0].as_text());
    if (pairs.is_array())
      for (const Json& p : pairs)
        if (p.is_array() && p.size() == 2 && p[0].is_string() && p[1].is_string())
          a.headers.emplace_back(p[0].get<std::string>(), p[1].get<std::string>());
  }
  std::string key = (*row)[1].is_null() ? "" : (*row)[1].as_text();
  if (!key.empty()) {
    if (auto b = st.db.query_one("SELECT body FROM bodies_raw WHERE hash=?", {key}))
      a.body = (*b)[0].as_text();
  }
  return a;
}

// Answers that say a page does not exist: the site's missing pages, which
// the checks report as broken links, never the site keeping the crawler out.
bool missing_page(long long status) {
  return status == 404 || status == 410;
}

// How the crawled site's own pages fared: how many, how many failed (with
// no answer, kept out by robots.txt (stored as "robots", or "robots.txt" by
// crawls made before that word was settled), or answered 400 or above),
// and, for the share that says the site keeps the crawler out, how many it
// requested and how many of those it refused (no answer, or an error status
// other than a missing page's) with a page of the refusal most of them got.
// URLs robots.txt kept out were never requested, and a crawl stopped early
// has found many of them on its first pages: they count among the failed
// pages, never in that share. A page that failed though the site answered
// it (its head or body past what is read, cut short, too slow) keeps nobody
// out: it counts as a page, not a failure.
struct SitePages {
  long long pages = 0, failed = 0;
  long long requested = 0, refused = 0;
  std::string worst;  // a page of the most frequent refusal status, or ""
};

SitePages site_pages(Store& st, const Site& home) {
  SitePages out;
  std::map<long long, std::pair<long long, std::string>> errors;  // status -> count, a page
  st.db.each(kPages, {}, [&](const sql::Row& row) {
    const std::string url = row[0].as_text();
    if (site_of(url) != home) return true;
    const UrlRow u{row[1].as_text(), row[2].as_text()};
    const long long status = row[3].as_int();
    ++out.pages;
    if (u.failed_unanswered() || u.robots_skipped()) ++out.failed;
    if (status >= 400) ++out.failed;
    if (u.state == "skipped") return true;
    ++out.requested;
    const bool refusal = status >= 400 && !missing_page(status);
    if (u.failed_unanswered() || refusal) ++out.refused;
    if (refusal) {
      auto& [count, page] = errors[status];
      if (count++ == 0) page = url;
    }
    return true;
  });
  long long most = 0;
  for (const auto& [status, seen] : errors) {
    if (seen.first > most) {
      most = seen.first;
      out.worst = seen.second;
    }
  }
  return out;
}

std::optional<UrlRow> url_row(Store& st, const std::string& u) {
  auto row = st.db.query_one("SELECT state, reason FROM urls WHERE url=?", {u});
  if (!row) return std::nullopt;
  return UrlRow{(*row)[0].as_text(), (*row)[1].is_null() ? "" : (*row)[1].as_text()};
}

// The end of the start address's stored redirect road.
std::string road_end(Store& st, const std::string& start) {
  std::set<std::string> met;
  std::string u = start;
  while (met.insert(u).second) {
    auto row = st.db.query_one(
        "SELECT redirect_to FROM responses WHERE url=? AND status BETWEEN 300 AND 399", {u});
    if (!row || (*row)[0].is_null() || (*row)[0].as_text().empty()) break;
    u = (*row)[0].as_text();
  }
  return u;
}

}  // namespace

Json robots_unreachable_record(Store& st) {
  std::string reason = st.setting("robots_txt").value_or("");
  reason = reason.size() > 13 ? reason.substr(13) : "";
  static const std::regex status_rx(R"(\b([45]\d\d)\b)");
  // "The site answered <url> with status 200, but its body was cut short: …"
  static const std::regex answered_rx(R"(with status (\d{3}), but ([^:.]+))");
  std::smatch m;
  Json d = Json::object();
  if (reason.find(http::SITE_ANSWERED) != std::string::npos &&
      std::regex_search(reason, m, answered_rx)) {
    // The file answered and was never read whole: the evidence says what came.
    d["code"] = "robots_unreachable";
    d["vendor"] = nullptr;
    d["status"] = std::stoi(m[1].str());
    d["kind"] = nullptr;
    d["evidence"] = "robots.txt answered with status " + m[1].str() + ", but " + m[2].str();
    d["next"] = {"retry", "allowlist"};
  } else if (std::regex_search(reason, m, status_rx)) {
    std::string digits = m[1].str();
    d["code"] = "robots_unreachable";
    d["vendor"] = nullptr;
    d["status"] = std::stoi(digits);
    d["kind"] = nullptr;
    d["evidence"] = "robots.txt returned " + digits;
    d["next"] = digits == "429" ? Json{"slower", "allowlist"} : Json{"retry", "allowlist"};
  } else {
    d["code"] = "unreachable";
    d["vendor"] = nullptr;
    d["status"] = 0;
    d["kind"] = nullptr;
    d["evidence"] = "robots.txt: " + zelto_access_reason(reason);
    d["next"] = {"check_url"};
  }
  return d;
}

namespace {

Json verdict(Store& st, const std::string& u, const std::optional<UrlRow>& row,
             const std::optional<Answer>& got, const robots::Robots& rp) {
  const std::string& name = crawl_identity().name;
  if (rp.disallow_all) return robots_unreachable_record(st);
  if (row && row->robots_skipped()) return access::diagnose(0, {}, "", name, true);
  if (got) return access::diagnose(got->status, got->headers, got->body, name);
  (void)u;
  return access::diagnose(0, {}, "", name, false, row ? row->reason : "");
}

}  // namespace

Json access_report(Store& st, const std::string& start, const robots::Robots& rp,
                   const Json& stopped) {
  st.db.execute("DELETE FROM settings WHERE key='access'");
  Json d;
  if (stopped.is_object() && !stopped.empty()) {
    d = stopped;
  } else {
    std::string u = road_end(st, start);
    const SitePages counted = site_pages(st, site_of(start));
    const long long pages = counted.pages, failed = counted.failed;
    auto row = url_row(st, u);
    auto got = answer(st, u);
    bool blocked = (row && row->robots_skipped()) || (row && row->failed_unanswered()) ||
                   (got && got->status >= 400) || rp.disallow_all;
    bool failed_share = counted.requested >= 4 && counted.refused * 2 > counted.requested;
    if (!blocked && !failed_share) return nullptr;
    if (!blocked) {
      if (!counted.worst.empty()) u = counted.worst;
      row = url_row(st, u);
      got = answer(st, u);
    }
    d = verdict(st, u, row, got, rp);
    if (d.is_null()) return nullptr;
    d["url"] = u;
    d["pages"] = pages;
    d["pages_failed"] = failed;
  }
  d["agent"] = crawl_identity().name;
  std::string fetch = st.setting("fetch").value_or("");
  d["fetch"] = fetch.empty() ? "http" : fetch;
  std::string code = d.value("code", std::string());
  if ((code == "blocked" || code == "challenge" || code == "refused") && d["fetch"] == "chrome") {
    Json next = Json::array();
    if (d.contains("next") && d["next"].is_array())
      for (const Json& k : d["next"])
        if (k != "chrome") next.push_back(k);
    d["next"] = next;
  }
  d = access::describe(d, start);
  platform_advice(d);
  std::string text = dumps(d);
  st.setting("access", text);
  st.db.commit();
  emit("@BLOCK\t" + text);
  return d;
}

}  // namespace zelto::crawl
