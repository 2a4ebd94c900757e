// Two stored crawls compared for a migration or a staging site
// (`compare2 diff|redirects RUN` with {"other", "verify"} on standard
// input). Both read only the crawl databases.
//
// Staging against production (diff). URLs pair by their path with the
// query ("/a?x=1"), the host and scheme left out, so a staging host and the
// live one line up. For each pair, in this order: the status code; noindex
// (in the meta robots or an X-Robots-Tag header); the canonical, compared
// by its path and query when it is absolute, so a canonical that names each
// crawl's own host is no difference; the title, the meta description and
// the H1, compared with their blanks collapsed. A path only one crawl
// fetched is "only in A" (staging) or "only in B" (production).
//
// Redirect map (redirects). Each HTML page answering 200 of the old crawl
// gets its best HTML page answering 200 of the new crawl:
//   1. the same path and query: "same path", score 1, high;
//   2. the same path once case, a trailing slash, an index file name and the
//      extensions .html, .htm, .php, .asp and .aspx are set aside:
//      "similar path", score 0.9, high;
//   3. otherwise the new page with the best score 0.5 × URL words + 0.3 ×
//      title + 0.2 × H1, each the Jaccard share of the lower-cased words
//      (letters and digits, words of one character left out) the two have
//      in common; an absent title or H1 on either side scores 0 there. The
//      match is named after its strongest part ("URL words", "title",
//      "H1"). Score 0.75 and above is high, 0.5 medium, 0.3 low; below 0.3
//      there is no match (the new URL is empty, confidence none). Ties go to
//      the page the new crawl fetched first.
// With "verify" (a URL-list crawl of the old URLs, made after launch), each
// old URL that crawl fetched gets its live redirect checked: the redirect
// chain the crawl recorded is followed (at most 5 hops) and its end
// compared with the mapped URL, path and query alike when hosts differ in
// the "www." label only. The text begins "ok" when right: "ok: redirects to
// the mapped URL", "ok: gone (404)" or "ok: gone (410)" for an old URL
// without a match; else "wrong: redirects to <end>", "missing: answers
// <status> without a redirect", "missing: no response".
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "core/errors.h"
#include "core/name_hash.h"
#include "core/page_noindex.h"
#include "core/sqlite.h"
#include "crawl_tools.h"
#include "folders/bodies/bodies.h"
#include "folders/paths/paths.h"

namespace zelto::crawltools {

namespace {

constexpr int kMaxHops = 5;

struct Page {
  std::string url, path;
  std::int64_t status = 0;
  std::string type, title, description, h1, canonical, robots, redirect;
  bool noindex = false;
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string collapse(const std::string& s) {
  std::string out;
  bool blank = false;
  for (char c : s) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// The path and query of an absolute address ("/" when it has no path); the
// text as it is when it is not absolute.
std::string path_of(const std::string& url) {
  auto scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  auto slash = url.find_first_of("/?#", scheme + 3);
  if (slash == std::string::npos) return "/";
  std::string rest = url.substr(slash);
  auto hash = rest.find('#');
  if (hash != std::string::npos) rest.resize(hash);
  if (rest.empty() || rest[0] == '?') rest = "/" + rest;
  return rest;
}

// What follows "://" up to the path, query or fragment, lower case and
// without one leading "www." (user information and port kept).
std::string authority_without_www(const std::string& url) {
  auto scheme = url.find("://");
  if (scheme == std::string::npos) return "";
  auto end = url.find_first_of("/?#", scheme + 3);
  std::string h = lower(
      url.substr(scheme + 3, end == std::string::npos ? std::string::npos : end - scheme - 3));
  return h.starts_with("www.") ? h.substr(4) : h;
}

fs::path crawl_of(const fs::path& runs, const std::string& run, const char* which) {
  if (run.empty()) throw Error(std::string("Choose the ") + which + " crawl first.");
  fs::path dir = paths::run_folder(runs, run);
  if (!fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run + "\" on this computer to compare; choose another.");
  }
  return dir;
}

std::vector<Page> pages_of(const fs::path& dir) {
  sql::Db db = bodies::ro(dir.string());
  std::vector<Page> out;
  db.each(
      "SELECT url, status, coalesce(content_type, ''), coalesce(title, ''), coalesce(description, "
      "''), "
      "coalesce(h1, ''), coalesce(canonical, ''), coalesce(robots, ''), coalesce(redirect_to, "
      "''), " +
          noindex_sql(db, "r") + " FROM responses r ORDER BY rowid",
      {}, [&](const sql::Row& r) {
        Page p;
        p.url = r[0].as_text();
        p.path = path_of(p.url);
        p.status = r[1].is_null() ? 0 : r[1].as_int();
        p.type = lower(r[2].as_text());
        p.title = collapse(r[3].as_text());
        p.description = collapse(r[4].as_text());
        p.h1 = collapse(r[5].as_text());
        p.canonical = r[6].as_text();
        p.robots = r[7].as_text();
        p.redirect = r[8].as_text();
        p.noindex = !r[9].as_text().empty();
        out.push_back(std::move(p));
        return true;
      });
  return out;
}

bool html200(const Page& p) {
  return p.status == 200 && p.type.rfind("text/html", 0) == 0;
}

std::string status_text(std::int64_t s) {
  return s ? std::to_string(s) : "";
}

}  // namespace

Json compare_diff(const fs::path& runs, const std::string& run, const Json& input) {
  fs::path a_dir = crawl_of(runs, run, "staging");
  fs::path b_dir = crawl_of(runs, input.value("other", std::string()), "production");
  std::vector<Page> a = pages_of(a_dir), b = pages_of(b_dir);
  std::map<std::string, const Page*> by_path;
  for (const Page& p : b) by_path.emplace(p.path, &p);
  std::set<std::string> seen;
  Json rows = Json::array();
  std::map<std::string, int> counts;
  std::size_t paired = 0;
  auto add = [&](const std::string& path, const char* what, const std::string& va,
                 const std::string& vb) {
    rows.push_back(Json{{"path", path}, {"what", what}, {"a", va}, {"b", vb}});
    ++counts[what];
  };
  for (const Page& pa : a) {
    if (!seen.insert(pa.path).second) continue;
    auto it = by_path.find(pa.path);
    if (it == by_path.end()) {
      add(pa.path, "only in A", status_text(pa.status), "");
      continue;
    }
    ++paired;
    const Page& pb = *it->second;
    if (pa.status != pb.status)
      add(pa.path, "status", status_text(pa.status), status_text(pb.status));
    if (pa.noindex != pb.noindex)
      add(pa.path, "noindex", pa.noindex ? "noindex" : "", pb.noindex ? "noindex" : "");
    if (path_of(pa.canonical) != path_of(pb.canonical))
      add(pa.path, "canonical", pa.canonical, pb.canonical);
    if (pa.title != pb.title) add(pa.path, "title", pa.title, pb.title);
    if (pa.description != pb.description)
      add(pa.path, "meta description", pa.description, pb.description);
    if (pa.h1 != pb.h1) add(pa.path, "H1", pa.h1, pb.h1);
  }
  std::set<std::string> b_seen;
  for (const Page& pb : b) {
    if (seen.count(pb.path) || !b_seen.insert(pb.path).second) continue;
    add(pb.path, "only in B", "", status_text(pb.status));
  }
  Json count_json = Json::object();
  for (const auto& [k, v] : counts) count_json[k] = v;
  return Json{{"mode", "diff"},
              {"rows", rows},
              {"counts", count_json},
              {"total", rows.size()},
              {"paired", paired}};
}

namespace {

std::set<std::string> words_of(const std::string& text) {
  std::set<std::string> out;
  std::string w;
  auto flush = [&]() {
    if (w.size() > 1) out.insert(w);
    w.clear();
  };
  for (char c : lower(text)) {
    if (std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80) {
      w += c;
    } else {
      flush();
    }
  }
  flush();
  return out;
}

double jaccard(const std::set<std::string>& x, const std::set<std::string>& y) {
  if (x.empty() || y.empty()) return 0;
  std::size_t both = 0;
  for (const auto& w : x) both += y.count(w);
  return static_cast<double>(both) / static_cast<double>(x.size() + y.size() - both);
}

// The path with case, a trailing slash, an index file and common
// extensions set aside.
std::string loose(const std::string& path) {
  std::string p = lower(path);
  std::string query;
  auto q = p.find('?');
  if (q != std::string::npos) {
    query = p.substr(q);
    p.resize(q);
  }
  for (const char* index : {"/index.html", "/index.htm", "/index.php", "/default.aspx"})
    if (p.ends_with(index)) p.resize(p.size() - std::string_view(index).size() + 1);
  for (const char* ext : {".html", ".htm", ".php", ".aspx", ".asp"})
    if (p.ends_with(ext)) p.resize(p.size() - std::string_view(ext).size());
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p + query;
}

std::string confidence_of(double score) {
  return score >= 0.75 ? "high" : score >= 0.5 ? "medium" : score >= 0.3 ? "low" : "none";
}

// The end of the redirect chain the crawl recorded from `url`, and the
// status there.
std::pair<std::string, std::int64_t> chain_end(const NameMap<const Page*>& by_url,
                                               const std::string& url) {
  std::string at = url;
  for (int hop = 0; hop <= kMaxHops; ++hop) {
    auto it = by_url.find(at);
    if (it == by_url.end()) return {at, 0};
    const Page& p = *it->second;
    if (p.status < 300 || p.status >= 400 || p.redirect.empty()) return {at, p.status};
    at = p.redirect;
  }
  return {at, 0};
}

bool same_place(const std::string& x, const std::string& y) {
  return authority_without_www(x) == authority_without_www(y) && path_of(x) == path_of(y);
}

std::string live_of(const NameMap<const Page*>& by_url, const std::string& old_url,
                    const std::string& mapped) {
  auto first = by_url.find(old_url);
  if (first == by_url.end()) return "";
  const Page& p = *first->second;
  if (!p.status) return "missing: no response";
  bool redirects = p.status >= 300 && p.status < 400 && !p.redirect.empty();
  if (!redirects) {
    if (mapped.empty() && (p.status == 404 || p.status == 410))
      return "ok: gone (" + std::to_string(p.status) + ")";
    return "missing: answers " + std::to_string(p.status) + " without a redirect";
  }
  auto [end, status] = chain_end(by_url, old_url);
  if (!mapped.empty() && same_place(end, mapped)) return "ok: redirects to the mapped URL";
  return "wrong: redirects to " + end;
}

}  // namespace

Json compare_redirects(const fs::path& runs, const std::string& run, const Json& input) {
  fs::path old_dir = crawl_of(runs, run, "old site");
  fs::path new_dir = crawl_of(runs, input.value("other", std::string()), "new site");
  std::string verify = input.value("verify", std::string());
  std::vector<Page> olds = pages_of(old_dir), news = pages_of(new_dir);
  std::vector<const Page*> targets;
  NameMap<const Page*> exact, similar;
  struct Words {
    std::set<std::string> url, title, h1;
  };
  std::vector<Words> target_words;
  for (const Page& p : news) {
    if (!html200(p)) continue;
    targets.push_back(&p);
    exact.emplace(p.path, &p);
    similar.emplace(loose(p.path), &p);
    target_words.push_back({words_of(p.path), words_of(p.title), words_of(p.h1)});
  }
  std::vector<Page> checked;
  NameMap<const Page*> by_verify;
  if (!verify.empty()) {
    checked = pages_of(crawl_of(runs, verify, "URL-list"));
    for (const Page& p : checked) by_verify.emplace(p.url, &p);
  }
  Json rows = Json::array();
  std::map<std::string, int> counts = {{"high", 0}, {"medium", 0}, {"low", 0}, {"none", 0}};
  for (const Page& o : olds) {
    if (!html200(o)) continue;
    std::string mapped, how;
    double score = 0;
    if (auto it = exact.find(o.path); it != exact.end()) {
      mapped = it->second->url, how = "same path", score = 1;
    } else if (auto jt = similar.find(loose(o.path)); jt != similar.end()) {
      mapped = jt->second->url, how = "similar path", score = 0.9;
    } else {
      Words w{words_of(o.path), words_of(o.title), words_of(o.h1)};
      std::size_t best = targets.size();
      double parts[3] = {0, 0, 0};
      for (std::size_t i = 0; i < targets.size(); ++i) {
        double u = jaccard(w.url, target_words[i].url), t = jaccard(w.title, target_words[i].title),
               h = jaccard(w.h1, target_words[i].h1);
        double s = 0.5 * u + 0.3 * t + 0.2 * h;
        if (s > score) {
          score = s, best = i;
          parts[0] = 0.5 * u, parts[1] = 0.3 * t, parts[2] = 0.2 * h;
        }
      }
      if (best < targets.size() && score >= 0.3) {
        mapped = targets[best]->url;
        const char* names[] = {"URL words", "title", "H1"};
        how = names[std::max_element(parts, parts + 3) - parts];
      } else {
        score = std::max(0.0, score);
        how = "no match";
      }
    }
    std::string confidence = mapped.empty() ? "none" : confidence_of(score);
    ++counts[confidence];
    Json row{{"old", o.url},
             {"new", mapped},
             {"how", how},
             {"score", std::round(score * 1000) / 1000},
             {"confidence", confidence}};
    if (!verify.empty()) {
      std::string live = live_of(by_verify, o.url, mapped);
      if (!live.empty()) row["live"] = live;
    }
    rows.push_back(std::move(row));
  }
  Json count_json = Json::object();
  for (const auto& [k, v] : counts) count_json[k] = v;
  return Json{{"mode", "redirects"},
              {"rows", rows},
              {"counts", count_json},
              {"verified", !verify.empty()},
              {"old", olds.empty() ? "" : authority_without_www(olds.front().url)},
              {"new", news.empty() ? "" : authority_without_www(news.front().url)}};
}

}  // namespace zelto::crawltools
