// The earlier-crawl lookup: the run folders beside a crawl's own, read-only.
#include "history.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "core/sqlite.h"
#include "core/text.h"
#include "crawl.h"
#include "crawl/crawler/crawler.h"

namespace zelto::checks::history {

namespace fs = std::filesystem;

namespace {

// A locked candidate is passed over after this wait rather than holding up
// the audit.
constexpr double kLockWait = 0.5;

double seconds(const std::string& text) {
  if (text.empty()) return 0;
  try {
    std::size_t used = 0;
    double v = std::stod(text, &used);
    return used == text.size() ? v : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

std::optional<std::map<std::string, std::string>> settings_of(const fs::path& file) {
  try {
    sql::Db db(file, {.busy_timeout = kLockWait, .read_only = true, .create = false});
    std::map<std::string, std::string> out;
    for (const sql::Row& r : db.query("SELECT key, value FROM settings"))
      out[r[0].as_text()] = r[1].as_text();
    return out;
  } catch (const sql::DbError&) {
    return std::nullopt;
  }
}

std::string value(const std::map<std::string, std::string>& m, const char* key) {
  auto it = m.find(key);
  return it == m.end() ? std::string() : it->second;
}

// Calls `fn` with every other crawl of site among the run folders in runs
// that started before now (any, when now is 0).
template <typename Fn>
void each_earlier(const fs::path& runs, const fs::path& own, const std::string& site, double now,
                  Fn fn) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(runs, ec)) {
    const fs::path file = e.path() / "crawl.sqlite";
    std::error_code ec2;
    if (fs::weakly_canonical(e.path(), ec2) == own || !fs::is_regular_file(file, ec2)) continue;
    auto s = settings_of(file);
    if (!s || site_of(value(*s, "start")) != site) continue;
    const double started = seconds(value(*s, "started_at"));
    if (now > 0 && started >= now) continue;
    fn(Previous{e.path(), std::move(*s), started});
  }
}

// Keeps in best the newest crawl of site among the run folders in runs
// that ended on its own and started before now (any, when now is 0).
void consider(const fs::path& runs, const fs::path& own, const std::string& site, double now,
              std::optional<Previous>& best) {
  each_earlier(runs, own, site, now, [&](Previous p) {
    // A crawl whose job was cut off did not end, whatever it wrote.
    if (value(p.settings, "finished_at").empty() || !strip(value(p.settings, "stopped")).empty() ||
        !value(p.settings, "cut_off").empty())
      return;
    if (best && (p.started_at < best->started_at ||
                 (p.started_at == best->started_at && p.run.filename() < best->run.filename())))
      return;
    best = std::move(p);
  });
}

// Every other crawl of site among the run folders in runs that started
// before now (any, when now is 0), newest first, ended or not.
std::vector<Previous> earlier_crawls(const fs::path& runs, const fs::path& own,
                                     const std::string& site, double now) {
  std::vector<Previous> out;
  each_earlier(runs, own, site, now, [&](Previous p) { out.push_back(std::move(p)); });
  std::sort(out.begin(), out.end(), [](const Previous& a, const Previous& b) {
    return a.started_at != b.started_at ? a.started_at > b.started_at
                                        : a.run.filename() > b.run.filename();
  });
  return out;
}

// At most this many pages are asked of a crawl in one statement.
constexpr std::size_t kAskedAtOnce = 400;

std::string marks(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += i ? ",?" : "?";
  return out;
}

// The pages of pending that the crawl in db read, with their links added
// to out; those it read leave pending.
void read_from(sql::Db& db, std::set<std::string>& pending, LastLinks& out) {
  if (!db.has_table("responses")) return;
  const std::vector<std::string> asked(pending.begin(), pending.end());
  std::set<std::string> read;
  for (std::size_t at = 0; at < asked.size(); at += kAskedAtOnce) {
    const std::size_t n = std::min(kAskedAtOnce, asked.size() - at);
    std::vector<sql::Value> params(asked.begin() + static_cast<std::ptrdiff_t>(at),
                                   asked.begin() + static_cast<std::ptrdiff_t>(at + n));
    db.each("SELECT url, status, coalesce(redirect_to, '') FROM responses WHERE url IN (" +
                marks(n) + ")",
            params, [&](const sql::Row& row) {
              const std::int64_t status = row[1].is_null() ? 0 : row[1].as_int();
              const std::string to = row[2].as_text();
              if (status >= 200 && status < 300) {
                read.insert(row[0].as_text());
              } else if (status >= 300 && status < 400 && !to.empty()) {
                read.insert(row[0].as_text());
                out.links.push_back({row[0].as_text(), to, ""});
              }
              return true;
            });
  }
  if (read.empty()) return;
  if (db.has_table("links")) {
    const std::vector<std::string> pages(read.begin(), read.end());
    for (std::size_t at = 0; at < pages.size(); at += kAskedAtOnce) {
      const std::size_t n = std::min(kAskedAtOnce, pages.size() - at);
      std::vector<sql::Value> params(pages.begin() + static_cast<std::ptrdiff_t>(at),
                                     pages.begin() + static_cast<std::ptrdiff_t>(at + n));
      db.each("SELECT src, dst, coalesce(rel, '') FROM links WHERE src IN (" + marks(n) + ")",
              params, [&](const sql::Row& row) {
                if (!row[1].is_null())
                  out.links.push_back({row[0].as_text(), row[1].as_text(), row[2].as_text()});
                return true;
              });
    }
  }
  for (const std::string& u : read) pending.erase(u);
}

}  // namespace

LastLinks last_links(Crawl& c) {
  LastLinks out;
  if (!c.has_table("urls")) return out;
  std::set<std::string> failed, answered;
  c.db.each("SELECT url FROM urls WHERE state = 'failed' AND kind = 'html'", {},
            [&](const sql::Row& row) {
              failed.insert(row[0].as_text());
              return true;
            });
  if (c.has_table("responses")) {
    c.db.each(
        "SELECT r.url FROM responses r JOIN urls u ON u.url = r.url WHERE r.status >= 400 AND "
        "u.kind = 'html'",
        {}, [&](const sql::Row& row) {
          answered.insert(row[0].as_text());
          return true;
        });
  }
  if (failed.empty() && answered.empty()) return out;
  std::set<std::string> pending = failed;
  pending.insert(answered.begin(), answered.end());
  const std::set<std::string> asked = pending;
  const std::string site = site_of(c.start());
  if (!site.empty()) {
    std::error_code ec;
    const fs::path own = fs::weakly_canonical(c.run(), ec);
    std::vector<Previous> earlier;
    try {
      earlier = earlier_crawls(c.run().parent_path(), own, site, seconds(c.setting("started_at")));
    } catch (const fs::filesystem_error&) {
      // A runs folder that cannot be listed: the pages stay unread.
    }
    for (const Previous& p : earlier) {
      if (pending.empty()) break;
      try {
        sql::Db db(p.run / "crawl.sqlite",
                   {.busy_timeout = kLockWait, .read_only = true, .create = false});
        read_from(db, pending, out);
      } catch (const sql::DbError&) {
        // A locked or damaged crawl tells nothing; an older one may.
      }
    }
  }
  for (const std::string& u : pending)
    if (failed.count(u)) out.unjudged.push_back(u);
  std::set_difference(asked.begin(), asked.end(), pending.begin(), pending.end(),
                      std::back_inserter(out.read));
  return out;
}

std::string site_of(std::string_view address) {
  try {
    crawl::SplitUrl p = crawl::split_url(address);
    if (!p.host) return "";
    std::string host = p.host->starts_with("www.") ? p.host->substr(4) : *p.host;
    return p.port_text.empty() ? host : host + ":" + p.port_text;
  } catch (const std::exception&) {
    return "";
  }
}

std::optional<Previous> previous(Crawl& c) {
  const std::string site = site_of(c.start());
  if (site.empty()) return std::nullopt;
  const double now = seconds(c.setting("started_at"));
  std::error_code ec;
  const fs::path own = fs::weakly_canonical(c.run(), ec);
  std::optional<Previous> best;
  try {
    consider(c.run().parent_path(), own, site, now, best);
  } catch (const fs::filesystem_error&) {
    // A runs folder that cannot be listed to its end: what was seen counts.
  }
  return best;
}

}  // namespace zelto::checks::history
