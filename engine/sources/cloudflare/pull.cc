// The log pull: new delivered files from R2 into the host's cache folder,
// then the host's combined log rewritten from the cached files of the
// window.
#include <algorithm>
#include <fstream>
#include <set>

#include "cloudflare.h"
#include "core/clock.h"
#include "core/gzip.h"
#include "core/regex.h"
#include "core/text.h"

namespace zelto::cloudflare {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLogEnds[] = {".log.gz", ".gz", ".log", ".json"};

// Paths are relative and use "/", so they compare directly with the object keys in download(). A
// leftover partial file is listed under its .part name and therefore does not count as its
// finished log. The folder must exist already.
std::set<std::string> inventory(const fs::path& cache) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(cache))
    if (e.is_regular_file()) out.insert(e.path().lexically_relative(cache).generic_string());
  return out;
}

// A relative key that stays inside the cache folder.
bool safe_key(const std::string& rel) {
  // An absolute path would replace the cache folder when joined to it with "/", so it is refused,
  // as is the empty name of an object that is the prefix alone.
  if (rel.empty() || rel.front() == '/') return false;
  for (const auto& part : fs::path(rel))
    if (part == "..") return false;
  return true;
}

void write_whole(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // The stream buffers, so a full disk may show only at the flush; left to the destructor, the
  // failure would go unseen.
  if (!out.flush())
    throw FileError("The log file " + path.string() +
                    " could not be written; check the data folder's free space.");
}

int download(const Json& entry, const std::pair<std::string, std::string>& keys,
             const fs::path& cache) {
  auto account = entry.value("account_id", std::string());
  auto bucket = entry.value("bucket", std::string());
  auto prefix = entry.value("prefix", std::string());
  auto cached = inventory(cache);
  int fetched = 0;
  // The added "/" keeps the listing to this prefix: without it "example.com" would also list
  // "example.com.au/...".
  for (const auto& [key, size] : r2_list(account, keys.first, keys.second, bucket, prefix + "/")) {
    // Drops the prefix and its slash: "example.com/20240503/a.log.gz" becomes "20240503/a.log.gz",
    // the path below the cache folder.
    std::string rel = key.size() > prefix.size() ? key.substr(prefix.size() + 1) : "";
    if (cached.contains(rel) || key.find("ownership-challenge") != std::string::npos ||
        !safe_key(rel))
      continue;
    fs::path target = cache / rel;
    fs::create_directories(target.parent_path());
    // The bytes go to a .part file first and take the final name only when complete. Writing
    // straight to the target would let a broken write pass for a cached file, which later pulls
    // skip.
    fs::path part = target;
    part += ".part";
    write_whole(part, r2_get(account, keys.first, keys.second, "/" + bucket + "/" + key));
    fs::rename(part, target);
    ++fetched;
  }
  return fetched;
}

bool log_file(const std::string& name) {
  // The combined log lies in the cache folder by default and ends in .log, so without this
  // rebuild() would read its own output.
  if (name == "combined.log") return false;
  return std::any_of(std::begin(kLogEnds), std::end(kLogEnds),
                     [&](const char* end) { return name.ends_with(end); });
}

// The UTC day `days` times 24 hours ago, as YYYYMMDD: 30 days back from 2024-05-31 is 20240501.
std::string cut_off(int days) {
  std::time_t t = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
  return buf;
}

// The cache's folders in path order, those named for a day before the cut-off left out.
std::vector<fs::path> folders_in_window(const fs::path& cache, const std::string& cut) {
  static const Regex day(R"(\d{8})");
  // The cache folder itself comes first, so files lying directly in it are read too, whatever the
  // window.
  std::vector<fs::path> folders = {cache};
  for (const auto& e : fs::recursive_directory_iterator(cache))
    if (e.is_directory()) folders.push_back(e.path());
  // Directory iteration has no fixed order; sorting by path puts day folders in date order, and
  // the combined log with them.
  std::sort(folders.begin(), folders.end(),
            [](const fs::path& a, const fs::path& b) { return a.string() < b.string(); });
  std::vector<fs::path> out;
  for (const auto& f : folders) {
    auto name = f.filename().string();
    // Eight-digit names of equal length compare as text just as their dates do. With the cut-off
    // 20240501 the folder 20240430 is left out and 20240501 stays. Folders with other names are
    // always read.
    if (f != cache && day.fullmatch(name) && name < cut) continue;
    out.push_back(f);
  }
  return out;
}

std::int64_t write_lines(const fs::path& file, std::string_view host, std::ofstream& out) {
  std::string bytes = read_file(file);
  // The gzip signature decides, not the file's name, so a .gz file holding plain text is read as
  // it is.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
      static_cast<unsigned char>(bytes[1]) == 0x8B)
    bytes = gunzip(bytes).data;
  std::int64_t n = 0;
  // Each line is a record of its own, so a line that is no JSON, or a record that line() refuses,
  // costs only itself and not the file.
  for (const auto& text : splitlines(repair_utf8(bytes))) {
    Json rec;
    try {
      rec = loads(text);
    } catch (const ParseError&) {
      continue;
    }
    if (!rec.is_object()) continue;
    std::optional<std::string> l;
    try {
      l = line(rec, host);
    } catch (const ParseError&) {
      continue;
    }
    if (!l || l->empty()) continue;
    out << *l << '\n';
    ++n;
  }
  return n;
}

std::int64_t rebuild(const fs::path& cache, std::string_view host, int days, const fs::path& log) {
  // The log is emptied and written anew from the cache each time, so repeated pulls do not double
  // its lines. The count returned is of all lines in the window, not just those from new files.
  std::ofstream out(log, std::ios::binary | std::ios::trunc);
  if (!out)
    throw FileError("The combined log " + log.string() +
                    " cannot be written; choose a folder that exists and can be written.");
  std::int64_t requests = 0;
  for (const auto& folder : folders_in_window(cache, cut_off(days))) {
    std::vector<fs::path> files;
    // Not recursive on purpose: folders_in_window() already lists the subfolders, and going into
    // them here would write their lines twice.
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file() && log_file(e.path().filename().string())) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) requests += write_lines(f, host, out);
  }
  if (!out.flush())
    throw FileError("The combined log " + log.string() +
                    " could not be written; check the folder's free space.");
  return requests;
}

}  // namespace

Json pull(std::string_view host_text, int days, const std::string& out_path) {
  // The site's own requests are read into its own folder; its entry may
  // still be under the host alone, as an earlier version kept it.
  const std::string site = host_key(host_text);
  const Json kept = load_state();
  const std::string host = entry_name(kept, host_text);
  // `host` names the state entry, while `site` is what the records' hosts are compared with; the
  // two differ when the entry still has its older name.
  Json entry = kept.value(host, Json::object());
  if (!entry.is_object() || entry.empty())
    throw CFError("Cloudflare logs are not set up for " + host + ".");
  auto tok = token();
  auto keys = r2_keys(tok, verify().value("id", std::string()));
  fs::path cache = cache_dir(host_text);
  fs::create_directories(cache);
  int fetched = download(entry, keys, cache);
  fs::path log = out_path.empty() ? cache / "combined.log" : fs::path(out_path);
  auto requests = rebuild(cache, site, days, log);
  {
    // The lock is taken only now, so the downloads do not hold up other users of the state. The
    // state is read again because `kept` may be out of date: saving that copy would undo changes
    // made meanwhile or bring back a removed entry.
    StateLock lock;
    Json state = load_state();
    if (!state.contains(host) || !state[host].is_object())
      throw CFError("Cloudflare logs for " + host +
                    " were turned off during the pull; the log was written, set them up again "
                    "to keep pulling.");
    state[host]["last_pull"] = now();
    save_state(state);
  }
  return {{"ok", true},
          {"host", host},
          {"new_files", fetched},
          {"requests", requests},
          {"log", log.string()},
          {"days", days},
          {"since", entry.value("since", Json())}};
}

}  // namespace zelto::cloudflare
