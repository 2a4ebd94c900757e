// The memory crawls took on this computer: each crawl's peak, kept in its
// settings by its job, and the most of the latest crawls' peaks, which the
// slots answer turns into the memory one more crawl needs.
#include <algorithm>
#include <tuple>
#include <vector>

#include "core/json_parse.h"
#include "core/regex.h"
#include "core/safe_name.h"
#include "core/sqlite.h"
#include "run_files.h"
#include "runs.h"

namespace zelto::runs {

namespace {

// How many of the newest run folders are looked into at most for the
// latest peaks: crawls of one kind that ran long ago no longer count.
constexpr std::size_t FOLDERS_LOOKED_INTO = 40;

// A run folder by the start stamp its name ends with ("-20250101-120000",
// then "-2" for a second crawl that second).
struct Stamped {
  std::string stamp;
  long long n = 1;
  fs::path dir;
};

std::vector<Stamped> newest_first(const fs::path& runs) {
  static const Regex stamp(R"(-(\d{8}-\d{6})(?:-(\d+))?$)");
  std::vector<Stamped> out;
  std::error_code ec;
  for (auto it = fs::directory_iterator(runs, ec); !ec && it != fs::end(it); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!is_safe_component(name) || name.starts_with(".")) continue;
    auto m = stamp.search(name);
    if (!m) continue;
    const std::string n = m->group(2);
    out.push_back({m->group(1), n.empty() ? 1 : std::stoll(n), it->path()});
  }
  std::sort(out.begin(), out.end(), [](const Stamped& a, const Stamped& b) {
    return std::tie(a.stamp, a.n) > std::tie(b.stamp, b.n);
  });
  if (out.size() > FOLDERS_LOOKED_INTO) out.resize(FOLDERS_LOOKED_INTO);
  return out;
}

std::string setting_value(sql::Db& db) {
  if (!db.has_table("settings")) return "";
  auto row = db.query_one("SELECT value FROM settings WHERE key = ?", {std::string(MEMORY_PEAK)});
  return row ? (*row)[0].as_text() : "";
}

MemoryPeak kept_peak(const fs::path& run_dir) {
  if (!fs::is_regular_file(run_dir / "crawl.sqlite")) return {};
  sql::Db db = open_crawl_db(run_dir);
  return memory_peak_of(setting_value(db));
}

}  // namespace

MemoryPeak memory_peak_of(const std::string& value) {
  const Json kept = try_parse_json(value.empty() ? "null" : value);
  if (!kept.is_object() || !kept.contains("mb") || !kept["mb"].is_number()) return {};
  MemoryPeak peak;
  peak.mb = std::max(0LL, static_cast<long long>(kept["mb"].get<double>()));
  peak.browser =
      kept.contains("browser") && kept["browser"].is_boolean() && kept["browser"].get<bool>();
  return peak;
}

void keep_memory_peak(const fs::path& run_dir, const MemoryPeak& peak) {
  sql::Db db(run_dir / "crawl.sqlite", {.create = false});
  const MemoryPeak before = memory_peak_of(setting_value(db));
  const Json kept = {{"mb", std::max(before.mb, peak.mb)},
                     {"browser", before.browser || peak.browser}};
  db.execute("INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)",
             {std::string(MEMORY_PEAK), dumps(kept)});
  db.commit();
}

LatestPeaks latest_peaks(const fs::path& runs, int latest) {
  LatestPeaks most;
  int off = 0, on = 0;
  for (const Stamped& folder : newest_first(runs)) {
    if (off >= latest && on >= latest) break;
    MemoryPeak peak;
    try {
      peak = kept_peak(folder.dir);
    } catch (const Error&) {
      continue;  // a damaged or busy crawl tells nothing of its memory now
    }
    if (peak.mb <= 0) continue;
    int& seen = peak.browser ? on : off;
    if (seen >= latest) continue;
    ++seen;
    long long& top = peak.browser ? most.on : most.off;
    top = std::max(top, peak.mb);
  }
  return most;
}

}  // namespace zelto::runs
