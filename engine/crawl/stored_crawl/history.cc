// The earlier-crawl lookup: the run folders beside a crawl's own, read-only.
#include "history.h"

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

// Keeps in best the newest crawl of site among the run folders in runs
// that ended on its own and started before now (any, when now is 0).
void consider(const fs::path& runs, const fs::path& own, const std::string& site, double now,
              std::optional<Previous>& best) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(runs, ec)) {
    const fs::path file = e.path() / "crawl.sqlite";
    std::error_code ec2;
    if (fs::weakly_canonical(e.path(), ec2) == own || !fs::is_regular_file(file, ec2)) continue;
    auto s = settings_of(file);
    if (!s || site_of(value(*s, "start")) != site) continue;
    // A crawl whose job was cut off did not end, whatever it wrote.
    if (value(*s, "finished_at").empty() || !strip(value(*s, "stopped")).empty() ||
        !value(*s, "cut_off").empty())
      continue;
    const double started = seconds(value(*s, "started_at"));
    if (now > 0 && started >= now) continue;
    if (best && (started < best->started_at ||
                 (started == best->started_at && e.path().filename() < best->run.filename())))
      continue;
    best = Previous{e.path(), std::move(*s), started};
  }
}

}  // namespace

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
