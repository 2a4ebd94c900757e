/*
 * Runs a background thread that polls the module's file and the tied parent process, and raises a
 * flag at the first change it sees. It stops nothing itself: the crawl has to poll tripped() and
 * take its wording from reason(). After tripping, the thread ends and the flag stays set.
 */
#include "crawl_watch.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace zelto::crawl {

namespace {

// Device and inode reveal a file swapped in by a rename, the modification time one rewritten in
// place.
struct FileMark {
  bool ok = false;
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
};

FileMark mark_of(const std::string& path) {
  FileMark m;
  struct stat s {};
  if (path.empty() || ::stat(path.c_str(), &s) != 0) return m;
  m.ok = true;
  m.dev = s.st_dev;
  m.ino = s.st_ino;
  m.mtime = s.st_mtim;
  return m;
}

bool same(const FileMark& a, const FileMark& b) {
  return a.ok == b.ok && a.dev == b.dev && a.ino == b.ino && a.mtime.tv_sec == b.mtime.tv_sec &&
         a.mtime.tv_nsec == b.mtime.tv_nsec;
}

// The file this module was loaded from.
std::string module_path() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&module_path), &info) && info.dli_fname)
    return info.dli_fname;
  return "";
}

// 0 means not tied. The whole text must be a number above 1, so "1234x" ties the crawl to nothing.
pid_t tied_parent() {
  const char* v = std::getenv("ZELTO_PARENT_PID");
  if (!v || !*v) return 0;
  char* end = nullptr;
  long pid = std::strtol(v, &end, 10);
  return (end && *end == 0 && pid > 1) ? static_cast<pid_t>(pid) : 0;
}

}  // namespace

CrawlWatch::CrawlWatch() {
  thread_ = std::thread([this] { loop(); });
}

CrawlWatch::~CrawlWatch() {
  stop();
}

// Can be called again, as the destructor does, because a joined thread is no longer joinable.
void CrawlWatch::stop() {
  ending_.store(true);
  if (thread_.joinable()) thread_.join();
}

// Meaningful only once tripped() is true; before that it would name the parent's end.
std::string CrawlWatch::reason() const {
  return why_.load() == 1 ? "by an update of Zelto, which replaced the crawler on disk"
                          : "by the end of the program that started it";
}

void CrawlWatch::loop() {
  const std::string path = module_path();
  const FileMark first = mark_of(path);
  const pid_t parent = tied_parent();
  using clock = std::chrono::steady_clock;
  auto next = clock::now();
  while (!ending_.load()) {
    // Short naps keep stop() from waiting out the full EVERY interval.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (clock::now() < next) continue;
    next = clock::now() + std::chrono::milliseconds(static_cast<int>(EVERY * 1000));
    // Without a mark from the start there is nothing to compare, so this test is off. A file
    // deleted later counts as changed, since ok differs.
    if (first.ok && !same(first, mark_of(path))) {
      // The cause is stored before the flag, so whoever sees tripped() reads the right reason.
      why_.store(1);
      tripped_.store(true);
      return;
    }
    // An orphaned process gets a new parent, which getppid() shows; signal 0 only tests that the
    // process exists. The pid named must be the direct parent, or the first look trips.
    if (parent && (::getppid() != parent || ::kill(parent, 0) != 0)) {
      why_.store(2);
      tripped_.store(true);
      return;
    }
  }
}

}  // namespace zelto::crawl
