// The installer: the file read once, front to back; each crawl's members
// written into a hidden staging folder of its own (".incoming-<name>"),
// each wanted data file straight into the data folder; then the complete
// crawls renamed into place and the colours, codes, competitors, portfolio
// merged. What this computer already holds is never replaced.
//
// Only regular members with safe names are written, every folder on the way
// opened without following links; data files through O_NOFOLLOW | O_EXCL
// after an lstat; each member held against the free space first. A crawl
// is filed only when its database passes the checks of a sound crawl.
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <set>

#include "below.h"
#include "core/files.h"
#include "core/text.h"
#include "crawl/settings/settings.h"
#include "folders/paths/paths.h"
#include "reader.h"
#include "share_files.h"

namespace zelto::share {

namespace {

constexpr std::size_t CHUNK = 1 << 20;
// Space that must remain after each member is written: one that claims 10 MiB needs 74 MiB free.
constexpr std::uint64_t KEEP_FREE = 64ull << 20;
// Counts each entry after the manifest, those that are skipped included.
constexpr std::uint64_t MAX_MEMBERS = 1000000;
constexpr std::size_t MAX_NOTES = 50;
// Seconds between two progress lines.
constexpr double SAY_EVERY = 0.5;
// A staging folder whose install no longer holds its lock is left over from
// an install that was killed; the minute covers the moment between making
// a staging folder and locking it.
constexpr double STALE_AFTER = 60;
// The bytes a crawl's members may hold beyond what the manifest declares
// for the crawl: its database is snapshotted after the sizes are summed.
constexpr std::uint64_t DECLARED_SLACK = 64ull << 20;
// The longest file name this computer's file systems take, in bytes.
constexpr std::size_t NAME_MAX_BYTES = 255;
const std::string INCOMING(paths::INCOMING_PREFIX);
// Counted in code points over the whole data URL, its "data:image/" head included.
constexpr std::size_t LOGO_MAX = 300000;

const char* const NO_ROOM =
    "This Zelto file does not fit on this computer's disk: free some space, then install it again.";

// Cuts a member's name at each slash and keeps empty parts: "runs/a/" gives "runs", "a" and "".
// There is at least one part even for an empty name, so back() on the result is valid.
std::vector<std::string> split(std::string_view name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = name.find('/', start);
    parts.emplace_back(name.substr(start, slash == name.npos ? name.npos : slash - start));
    if (slash == name.npos) break;
    start = slash + 1;
  }
  return parts;
}

// Bytes an unprivileged user may still write. A failed query counts as no space, which makes the
// callers refuse the member.
std::uint64_t free_space(int fd) {
  struct statvfs st {};
  if (::fstatvfs(fd, &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

// Opens this computer's own root folders, RUNS() and DATA(). A link at p itself is followed,
// unlike the folders below them, which go through folder_below.
Dir open_dir(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    throw Error("The folder " + p.string() + " cannot be opened: " + std::strerror(errno) + ".");
  return Dir(fd);
}

std::int64_t bytes_of(const Json& v) {
  if (v.is_null() || (v.is_boolean() && !v.get<bool>())) return 0;
  if (v.is_number()) return static_cast<std::int64_t>(v.get<double>());
  if (v.is_string()) {
    const std::string t = v.get<std::string>();
    if (t.empty()) return 0;
    // At most 18 digits, which fit in 64 bits, so stoll cannot overflow here.
    if (t.find_first_not_of("0123456789") == t.npos && t.size() < 19) return std::stoll(t);
  }
  throw Error("A crawl's size in the Zelto file is not a number.");
}

[[noreturn]] void refuse_oversized(const std::string& name) {
  throw Refusal("The file \"" + name +
                "\" of the Zelto file holds more than the Zelto file declares for it, so the "
                "Zelto file is damaged or made to mislead: it was not installed. Ask the sender "
                "to make it again.");
}

// A member's content copied to fd in chunks of 1 MiB, never more than the
// `claimed` bytes its header gives.
void copy_member(Opened& f, int fd, const std::string& name, std::uint64_t claimed) {
  std::string buf(CHUNK, '\0');
  std::uint64_t copied = 0;
  while (true) {
    const la_ssize_t n = archive_read_data(f.archive(), buf.data(), buf.size());
    if (n == 0) break;
    if (n < 0)
      throw Error("The Zelto file is damaged or cut short (" + f.why() + "); ask for it again.");
    copied += static_cast<std::uint64_t>(n);
    // Tested before the write, so no byte of the chunk that passes the claim reaches the disk:
    // with 10 bytes claimed and 12 read, none of the 12 is written.
    if (copied > claimed) refuse_oversized(name);
    const char* p = buf.data();
    std::size_t left = static_cast<std::size_t>(n);
    // A write may take only part of the chunk; the loop goes on from where it stopped, and a call
    // interrupted by a signal is repeated.
    while (left > 0) {
      const ssize_t w = ::write(fd, p, left);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        if (errno == ENOSPC) throw Refusal(NO_ROOM);
        throw Error("The file " + name + " could not be written: " + std::strerror(errno) + ".");
      }
      p += w;
      left -= static_cast<std::size_t>(w);
    }
  }
}

// Newest modification time anywhere in a folder tree (links not followed).
double newest(const fs::path& dir) {
  struct stat st {};
  // Starts from the folder's own time, so a staging folder with nothing in it yet still has an
  // age.
  double t = ::lstat(dir.c_str(), &st) == 0 ? static_cast<double>(st.st_mtim.tv_sec) : 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (::lstat(it->path().c_str(), &st) == 0)
      t = std::max(t, static_cast<double>(st.st_mtim.tv_sec));
  }
  return t;
}

// A staging folder no install holds and nothing wrote into for a day was
// left by an install that was killed: it goes.
void clear_stale(const fs::path& runs) {
  std::error_code ec;
  const double now_s = static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count());
  for (fs::directory_iterator it(runs, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(INCOMING)) continue;
    // A link or a plain file that happens to bear the prefix fails to open here and is left alone.
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    Dir d(fd);
    // A running install holds this lock on its staging folder, so failing to get it means the
    // folder is in use. The system drops the lock when the process ends, however it ends.
    if (::flock(d.fd(), LOCK_EX | LOCK_NB) != 0) continue;
    if (now_s - newest(it->path()) > STALE_AFTER) {
      std::error_code e2;
      fs::remove_all(it->path(), e2);
    }
  }
}

// A staging folder by path, for removal and for opening the database, and by descriptor, for
// writing members. The lock belongs to the descriptor, so dir must stay open until the crawl is
// filed.
struct Staging {
  fs::path path;
  Dir dir;
};

// The staging folder of one destination, made fresh and locked for this
// install. One left by a killed install is removed first, so none of its
// files can end up in the crawl filed now.
Staging make_staging(const Dir& runs, const std::string& dest) {
  const std::string name = INCOMING + dest;
  const fs::path path = RUNS() / name;
  if (taken(runs.fd(), name)) {
    const int fd =
        ::openat(runs.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A link under this name does not open; remove_all then removes the link itself and not what
    // it points to.
    if (fd >= 0) {
      Dir old(fd);
      if (::flock(old.fd(), LOCK_EX | LOCK_NB) != 0)
        throw Refusal("Another install is writing the crawl " + dest +
                      " right now: wait for it to end, then install this file again.");
    }
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // Fails when the name exists again by now, so the folder used below is one this call made.
  if (::mkdirat(runs.fd(), name.c_str(), 0755) != 0)
    throw Error("The folder " + path.string() + " could not be made: " + std::strerror(errno) +
                ".");
  const int fd = ::openat(runs.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    throw Error("The folder " + path.string() + " could not be opened: " + std::strerror(errno) +
                ".");
  Dir d(fd);
  ::flock(d.fd(), LOCK_EX | LOCK_NB);
  return {path, std::move(d)};
}

// The name from part `from` on, as it is spelled on this computer; used in error texts.
std::string portable_path(const std::vector<std::string>& parts, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < parts.size(); ++i)
    out += (out.empty() ? "" : "/") + portable(parts[i]);
  return out;
}

// The folders between part `from` and the file name, which is left out: runs/r/a/b.txt from 2
// gives just "a", and runs/r/b.txt gives none.
std::vector<std::string> folders_of(const std::vector<std::string>& parts, std::size_t from) {
  std::vector<std::string> out;
  for (std::size_t i = from; i + 1 < parts.size(); ++i) out.push_back(portable(parts[i]));
  return out;
}

// Collects the messages for the answer without letting a file of many bad members swell it: the
// first 50 are kept as text, later ones are only counted. With 53 messages, json() gives 50 texts
// and one line for the other 3.
class Notes {
 public:
  void add(const std::string& s) {
    if (list_.size() < MAX_NOTES)
      list_.push_back(s);
    else
      ++more_;
  }
  void member(const std::string& name, const std::string& why) {
    add("The file \"" + name + "\" of the Zelto file was not installed: " + why + ".");
  }
  Json json() const {
    Json out = list_;
    if (more_)
      out.push_back(std::to_string(more_) + " more files of the Zelto file were not installed.");
    return out;
  }

 private:
  std::vector<std::string> list_;
  std::size_t more_ = 0;
};

// Brings a list of hosts from the share into bounds: trimmed, lower case, 253 code points each, 30
// at most. Blank values do not count towards the 30, a value that is not a string is taken as its
// JSON text, and anything but an array gives an empty list.
Json clean_hosts(const Json& list) {
  Json out = Json::array();
  if (!list.is_array()) return out;
  for (const Json& v : list) {
    std::string t = strip(v.is_string() ? v.get<std::string>() : dumps(v));
    if (t.empty()) continue;
    out.push_back(first_code_points(lower(t), 253));
    if (out.size() == 30) break;
  }
  return out;
}

// Whether a value says something: null, false, 0, "", [] and {} do not. The merges use it on both
// sides, so a local value of this kind gives way to a shared one.
bool filled(const Json& v) {
  return !(v.is_null() || (v.is_boolean() && !v.get<bool>()) || (v.is_number() && v == 0) ||
           (v.is_string() && v.get<std::string>().empty()) ||
           ((v.is_array() || v.is_object()) && v.empty()));
}

// Accepts only the long form: "#1a2B3c" passes, "#abc" does not.
bool color_ok(const Json& v) {
  if (!v.is_string()) return false;
  const std::string t = v;
  if (t.size() != 7 || t[0] != '#') return false;
  return t.find_first_not_of("0123456789abcdefABCDEF", 1) == t.npos;
}

// Accepts a base64 data URL of one of the listed image types with at least one character after its
// head. Only the alphabet is checked; the image is not decoded.
bool logo_ok(const Json& v) {
  if (!v.is_string()) return false;
  const std::string t = v;
  if (code_points(t) > LOGO_MAX) return false;
  for (const char* kind : {"png", "jpeg", "webp", "gif", "x-icon", "vnd.microsoft.icon"}) {
    const std::string head = std::string("data:image/") + kind + ";base64,";
    if (t.starts_with(head) && t.size() > head.size())
      return t.find_first_not_of(
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=",
                 head.size()) == t.npos;
  }
  return false;
}

std::string folder_id() {
  std::random_device rd;
  // Eight digits and the closing zero byte; a value of 42 gives the id "f0000002a".
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(rd()));
  return std::string("f") + hex;
}

// Thrown out of the update callback when no value was taken over, so that the callback does not
// return as if there were something to save.
struct NothingToSave {};

using Props = std::vector<std::pair<std::string, Json>>;

// Fills in the colour and code of each property where this computer has none. Values that would
// bring a new problem into the settings are named in `skipped`, and the install goes on.
void merge_settings(const Props& props, Json& skipped) {
  crawl_settings();  // a file that cannot be read fails the install here
  try {
    settings::update(DATA(), [&](Json& d) {
      // Problems the settings had before the merge are remembered, so an old one is not blamed on
      // an incoming value.
      const auto before_list = settings::validate(d);
      const std::set<std::string> before(before_list.begin(), before_list.end());
      bool changed = false;
      if (!d.contains("properties") || !d["properties"].is_object())
        d["properties"] = Json::object();
      for (const auto& [host, entry] : props) {
        // Makes an entry for a host that has none; the last step of the loop removes it again if
        // nothing was put in.
        Json& here = d["properties"][host];
        if (!here.is_object()) here = Json::object();
        const Json shared = entry.contains("settings") && entry["settings"].is_object()
                                ? entry["settings"]
                                : Json::object();
        for (const auto& [k, v] : shared.items()) {
          if (k != "color" && k != "code") continue;
          if (!filled(v) || (here.contains(k) && filled(here[k]))) continue;
          here[k] = v;
          bool fresh_problem = false;
          // Each value is tried in place and the whole settings are checked again. One new message
          // is enough to take it out, so a colour can be kept although the code of the same host
          // is refused.
          for (const std::string& msg : settings::validate(d))
            if (!before.contains(msg)) fresh_problem = true;
          if (fresh_problem) {
            d["properties"][host].erase(k);
            skipped.push_back(host + " " + k);
          } else {
            changed = true;
          }
        }
        if (d["properties"][host].empty()) d["properties"].erase(host);
      }
      if (!changed) throw NothingToSave{};
    });
  } catch (const NothingToSave&) {
  } catch (const settings::ProblemsError& e) {
    // The crawls are already in place by now, so a failure here is reported in the answer and does
    // not end the install.
    skipped.push_back(std::string("settings: ") + e.what());
  } catch (const FileError& e) {
    skipped.push_back(std::string("settings: ") + e.what());
  }
}

// Competitors and the portfolio into _projects.json, under its lock; a file
// that cannot be read is left untouched. Gives the portfolio's name.
std::string merge_projects(const Json& m, const Props& props, Notes& notes) {
  const fs::path file = RUNS() / "_projects.json";
  // Held until the function returns, so reading, merging and writing are one step for everyone who
  // takes this lock.
  FileLock lock(RUNS() / "_projects.json.lock");
  Json p = Json::object();
  std::string text;
  if (try_read_file(file, text)) {
    try {
      p = loads(text);
    } catch (const std::exception&) {
      // Null is no object, so text that does not parse and valid JSON of the wrong kind both end
      // in the note below.
      p = nullptr;
    }
    if (!p.is_object()) {
      notes.add("The portfolios file " + file.string() +
                " could not be read, so it was left as it is: the portfolio and competitors of "
                "the Zelto file were not added.");
      return "";
    }
  }
  bool write = false;
  for (const auto& [host, entry] : props) {
    const Json list = clean_hosts(entry.value("competitors", Json()));
    const Json here = p.contains("competitors") && p["competitors"].is_object()
                          ? p["competitors"].value(host, Json())
                          : Json();
    // All or nothing for each host: a list that has entries here stays as it is, and the two are
    // not mixed.
    if (!list.empty() && !(here.is_array() && !here.empty())) {
      if (!p.contains("competitors") || !p["competitors"].is_object())
        p["competitors"] = Json::object();
      p["competitors"][host] = list;
      write = true;
    }
    const Json c2 = entry.value("competitors2", Json());
    const Json secondary = clean_hosts(c2.is_object() ? c2.value("secondary", Json()) : Json());
    const Json off = clean_hosts(c2.is_object() ? c2.value("off", Json()) : Json());
    const Json here2 = p.contains("competitors2") && p["competitors2"].is_object()
                           ? p["competitors2"].value(host, Json())
                           : Json();
    // An object here counts as filled even when both its lists are empty, so it too is kept.
    if ((!secondary.empty() || !off.empty()) && !filled(here2)) {
      if (!p.contains("competitors2") || !p["competitors2"].is_object())
        p["competitors2"] = Json::object();
      p["competitors2"][host] = {{"secondary", secondary}, {"off", off}};
      write = true;
    }
  }
  std::string filed;
  const Json mp = m.value("portfolio", Json());
  // A missing, blank or non-string name gives "", which means the share brings no portfolio.
  const std::string name = mp.is_object() && mp.contains("name") && mp["name"].is_string()
                               ? first_code_points(strip(mp["name"].get<std::string>()), 120)
                               : "";
  if (!name.empty()) {
    std::vector<std::string> sites;
    if (mp.contains("sites") && mp["sites"].is_array())
      for (const Json& s : mp["sites"]) {
        std::string b = bare_value(s);
        if (host_ok(b)) sites.push_back(b);
      }
    if (!p.contains("folders") || !p["folders"].is_array()) p["folders"] = Json::array();
    Json* folder = nullptr;
    for (Json& f : p["folders"]) {
      if (!f.is_object()) continue;
      const std::string n =
          f.contains("name") && f["name"].is_string() ? f["name"].get<std::string>() : "";
      // Names match without regard to case or outer spaces, so " Clients " takes the sites of a
      // shared "clients". The first match wins, and its own colour and logo stay as they are.
      if (lower(strip(n)) == lower(name)) {
        folder = &f;
        break;
      }
    }
    if (!folder) {
      Json made = {{"id", folder_id()}, {"name", name}, {"sites", Json::array()}};
      if (color_ok(mp.value("color", Json()))) made["color"] = mp["color"];
      if (logo_ok(mp.value("logo", Json()))) made["logo"] = mp["logo"];
      p["folders"].push_back(made);
      // Taken after the push, since growing the array may move its elements.
      folder = &p["folders"].back();
    }
    if (!folder->contains("sites") || !(*folder)["sites"].is_array())
      (*folder)["sites"] = Json::array();
    for (const std::string& s : sites) {
      bool have = false;
      // Compared in their bare form; a site added by an earlier turn is seen as well, so a site
      // listed twice goes in once.
      for (const Json& h : (*folder)["sites"])
        if (bare_value(h) == s) have = true;
      if (!have) (*folder)["sites"].push_back(s);
    }
    write = true;
    // The share's spelling is reported, even when the folder here writes the name in other case.
    filed = name;
  }
  // With nothing to add, the file is not rewritten.
  if (write) {
    DumpOptions o;
    o.indent = 1;
    o.ensure_ascii = false;
    o.item_separator = ",";
    write_atomic(file, dumps(p, o));
  }
  return filed;
}

}  // namespace

// A failure while unpacking removes the staging folders, so no half crawl is filed; data files
// already renamed into place stay. Settings and portfolios are merged last, once the crawls are
// filed. Members that cannot be taken are noted and passed over, while damage, lack of space or
// sizes beyond the claim end the install.
Json install(const fs::path& path, const Say& say) {
  Utf8Names utf8;
  const Json m = manifest(path);
  const Json crawls = m.contains("crawls") && m["crawls"].is_array() ? m["crawls"] : Json::array();
  // Pairs of the sender's run name with the folder name here and a state: "here" means this
  // computer has the crawl already, "renamed" that it goes under another name.
  const auto dests = destinations(crawls);
  Props props;
  if (m.contains("properties") && m["properties"].is_array()) {
    for (const Json& p : m["properties"]) {
      const std::string host = p["host"];
      auto it =
          std::find_if(props.begin(), props.end(), [&](const auto& e) { return e.first == host; });
      // For a host listed twice the later entry counts, at the place of the first.
      if (it != props.end())
        it->second = p;
      else
        props.emplace_back(host, p);
    }
  }
  std::int64_t total = 0;
  for (const Json& c : crawls) {
    for (const auto& [run, dest] : dests)
      if (run == c["run"] && dest.second != "here") total += bytes_of(c.value("bytes", Json()));
  }
  // Keeps the progress lines from giving a total of 0 when no crawl is to be written.
  if (total <= 0) total = 1;
  say("STEP 1/2 unpacking " + path.filename().string());
  fs::create_directories(RUNS());
  const Dir runs = open_dir(RUNS());
  // Comes before this install makes staging folders of its own.
  clear_stale(RUNS());

  Notes notes;
  std::map<std::string, Staging> staging;
  std::map<std::string, std::uint64_t> claimed_of;  // destination -> bytes its members claim
  // The size the manifest gives for a run; an unknown run or a negative size counts as 0, which
  // leaves only the slack.
  auto declared_of = [&](const std::string& run) -> std::uint64_t {
    for (const Json& c : crawls) {
      if (c.value("run", Json()) == run)
        return static_cast<std::uint64_t>(
            std::max<std::int64_t>(0, bytes_of(c.value("bytes", Json()))));
    }
    return 0;
  };
  std::int64_t done = 0, data_count = 0;
  auto last = std::chrono::steady_clock::time_point{};
  bool first = true;
  try {
    Opened f(path);
    f.next();  // the manifest, checked already
    std::uint64_t members = 0;
    // Opened at the first data file the manifest lists, so a share without one does not make the
    // data folder.
    std::optional<Dir> data_root;
    while (archive_entry* e = f.next()) {
      if (++members > MAX_MEMBERS)
        throw Refusal(
            "This Zelto file holds more than 1,000,000 files, more than any share Zelto "
            "writes: it was not installed.");
      // The UTF-8 form can be missing when the stored name does not convert; the raw bytes are
      // used then.
      const char* raw = archive_entry_pathname_utf8(e);
      if (!raw) raw = archive_entry_pathname(e);
      const std::string name = raw ? raw : "";
      const mode_t type = archive_entry_filetype(e);
      const bool under_ours = name.starts_with("runs/") || name.starts_with("data/");
      // Tested before the type, because a hard link may carry the type of a plain file.
      if (archive_entry_hardlink(e) || archive_entry_symlink(e) || type == AE_IFLNK) {
        notes.member(name, "it is a link, and Zelto makes no links");
        continue;
      }
      // Folders are made when a file needs them, so an empty folder in the share is not installed.
      if (type == AE_IFDIR) continue;
      if (type != AE_IFREG) {
        notes.member(name, "it is not a plain file");
        continue;
      }
      if (!_safe(name)) {
        notes.member(name, "its name could reach outside the folder it belongs in");
        continue;
      }
      const std::vector<std::string> parts = split(name);
      // Measured on the name as it will be written, in bytes and not in characters.
      if (std::any_of(parts.begin(), parts.end(), [](const std::string& part) {
            return portable(part).size() > NAME_MAX_BYTES;
          })) {
        notes.member(first_code_points(name, 80) + "…",
                     "a part of its name is longer than 255 bytes, more than a file name may "
                     "be");
        continue;
      }
      const std::int64_t claimed = archive_entry_size(e);
      if (parts.size() >= 3 && parts[0] == "runs") {
        auto d = std::find_if(dests.begin(), dests.end(),
                              [&](const auto& x) { return x.first == parts[1]; });
        // Passed over without a note: the crawl is here already or the manifest does not name it.
        // The next f.next() skips the content.
        if (d == dests.end() || d->second.second == "here") continue;
        const std::string& dest = d->second.first;
        // What the crawl's members claim together stays within what the
        // manifest declares for the crawl.
        std::uint64_t& held = claimed_of[dest];
        if (claimed >= 0) held += static_cast<std::uint64_t>(claimed);
        // Twice the declared size plus the slack: a crawl declared at 100 MiB may claim 264 MiB in
        // all. The sum is tested before the member is written.
        if (claimed < 0 || held > declared_of(parts[1]) * 2 + DECLARED_SLACK)
          refuse_oversized(name);
        // Made at the first member, so a crawl without members has no staging folder, which the
        // filing step below relies on.
        if (!staging.contains(dest)) staging.emplace(dest, make_staging(runs, dest));
        Staging& s = staging.at(dest);
        if (claimed < 0 || static_cast<std::uint64_t>(claimed) + KEEP_FREE > free_space(s.dir.fd()))
          throw Refusal(NO_ROOM);
        Dir at = folder_below(s.dir.fd(), folders_of(parts, 2));
        const std::string file = portable(parts.back());
        const int fd = ::openat(at.fd(), file.c_str(),
                                O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
          throw Error("The file " + portable_path(parts, 2) + " of the crawl " + parts[1] +
                      " could not be written: " + std::strerror(errno) + ".");
        Dir closer(fd);
        copy_member(f, fd, name, static_cast<std::uint64_t>(claimed));
        done += claimed;
        const auto t = std::chrono::steady_clock::now();
        if (first || std::chrono::duration<double>(t - last).count() > SAY_EVERY) {
          first = false;
          last = t;
          // Members may claim more than the manifest declares, so the count is held at the total.
          say("@SHARE\t" + std::to_string(std::min(done, total)) + "\t" + std::to_string(total));
        }
        continue;
      }
      if (parts.size() >= 3 && parts[0] == "data" &&
          std::find(std::begin(AREAS), std::end(AREAS), parts[1]) != std::end(AREAS)) {
        std::string host = parts[2];
        if (parts.size() == 3 && host.ends_with(".json")) host.resize(host.size() - 5);
        auto p = std::find_if(props.begin(), props.end(),
                              [&](const auto& x) { return x.first == host; });
        bool listed = false;
        if (p != props.end() && p->second.contains("data") && p->second["data"].is_array())
          for (const Json& n : p->second["data"])
            if (n == name) listed = true;
        if (!listed) {
          notes.member(name, "the file does not list it among its property's data");
          continue;
        }
        if (!data_root) {
          fs::create_directories(DATA());
          data_root = open_dir(DATA());
        }
        Dir at = folder_below(data_root->fd(), folders_of(parts, 1));
        const std::string file = portable(parts.back());
        // Whatever has the name here is kept, and the member is passed over without a note.
        if (taken(at.fd(), file)) continue;
        if (claimed < 0 || static_cast<std::uint64_t>(claimed) + KEEP_FREE > free_space(at.fd()))
          throw Refusal(NO_ROOM);
        // Written under a second name first, so a file cut short does not stand under the final
        // one.
        const std::string part = file + ".part";
        // A leftover of this name would make the O_EXCL open below fail.
        if (taken(at.fd(), part)) ::unlinkat(at.fd(), part.c_str(), 0);
        const int fd = ::openat(at.fd(), part.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
          throw Error("The data file " + portable_path(parts, 1) +
                      " could not be written: " + std::strerror(errno) + ".");
        {
          // Closed at the end of this block, before the file gets its final name.
          Dir closer(fd);
          try {
            copy_member(f, fd, name, static_cast<std::uint64_t>(claimed));
          } catch (...) {
            ::unlinkat(at.fd(), part.c_str(), 0);
            throw;
          }
        }
        // A file that took the name since the check above is kept, and the new copy is dropped.
        if (::renameat2(at.fd(), part.c_str(), at.fd(), file.c_str(), RENAME_NOREPLACE) != 0) {
          ::unlinkat(at.fd(), part.c_str(), 0);
          continue;
        }
        ++data_count;
        continue;
      }
      // Other files under runs/ or data/ that found no place are passed over silently.
      if (!under_ours) notes.member(name, "a Zelto file keeps its files under runs/ and data/");
    }
  } catch (...) {
    // Removes the staging folders of all crawls, the completely written ones too.
    for (auto& [dest, s] : staging) {
      std::error_code ec;
      fs::remove_all(s.path, ec);
    }
    throw;
  }

  say("STEP 2/2 filing the crawls and the properties");
  Json added = Json::array(), here = Json::array(), renamed = Json::array();
  for (const auto& [run, dest] : dests)
    if (dest.second == "here") here.push_back(run);
  for (const auto& [run, dest] : dests) {
    auto s = staging.find(dest.first);
    if (s == staging.end()) {
      // Named by the manifest, yet no file of it came.
      if (dest.second != "here")
        notes.add("The crawl " + run +
                  " named in the Zelto file was not installed: the file "
                  "holds none of its files.");
      continue;
    }
    std::string why;
    struct stat st {};
    // Looked up in the locked folder without following a link: the database must be a plain file
    // at the top of the crawl.
    const bool has_db =
        ::fstatat(s->second.dir.fd(), "crawl.sqlite", &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode);
    if (!has_db || !sound_crawl_db(s->second.path / "crawl.sqlite", why)) {
      if (!has_db) why = "it holds no crawl database";
      notes.add("The crawl " + run + " of the Zelto file was not installed: " + why + ".");
      std::error_code ec;
      // Only this crawl is dropped; the others are still filed.
      fs::remove_all(s->second.path, ec);
      continue;
    }
    const std::string from = INCOMING + dest.first;
    // A rename inside one folder, so the crawl appears whole or not at all. A crawl that took the
    // name meanwhile is not replaced: the install ends with an error, and crawls filed before it
    // stay.
    if (::renameat2(runs.fd(), from.c_str(), runs.fd(), dest.first.c_str(), RENAME_NOREPLACE) != 0)
      throw Error("The crawl " + dest.first + " could not be put in place: " +
                  std::strerror(errno) + "; it waits in " + s->second.path.string() + ".");
    added.push_back(dest.first);
    if (dest.second == "renamed") renamed.push_back({{"run", run}, {"as", dest.first}});
  }
  // Closes the folders and with them gives up their locks, after the last rename.
  staging.clear();

  Json skipped = Json::array();
  merge_settings(props, skipped);
  const std::string folio = merge_projects(m, props, notes);

  // A set, so a host that has both a crawl and a property is named once, in sorted order.
  std::set<std::string> hosts;
  for (const Json& c : crawls) {
    if (c.contains("host") && c["host"].is_string() && !c["host"].get<std::string>().empty())
      hosts.insert(c["host"].get<std::string>());
  }
  std::vector<std::string> prop_hosts;
  for (const auto& [host, entry] : props) {
    hosts.insert(host);
    prop_hosts.push_back(host);
  }
  std::sort(prop_hosts.begin(), prop_hosts.end());
  say("@SHARE\t" + std::to_string(total) + "\t" + std::to_string(total));
  // "added" holds folder names of this computer, "here" the sender's run names; a renamed crawl
  // stands in both "added" and "renamed".
  return {{"added", added},
          {"here", here},
          {"renamed", renamed},
          {"properties", prop_hosts},
          {"portfolio", folio},
          {"data_files", data_count},
          {"skipped", skipped},
          {"hosts", std::vector<std::string>(hosts.begin(), hosts.end())},
          {"bodies", m.value("bodies", Json())},
          {"notes", notes.json()}};
}

}  // namespace zelto::share
