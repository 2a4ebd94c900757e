// The run log's entry points for the engine host (start, attach, current),
// the size cap, and tail, which reads the end of a log back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "core/byte_units.h"
#include "core/errors.h"
#include "core/text.h"
#include "runlog.h"

namespace zelto::runlog {

void install_tees(RunLog* log);  // tee.cc

namespace {

constexpr long long DEFAULT_CAP = 4 * MiB;

long long read_cap() {
  const char* raw = std::getenv("ZELTO_RUNLOG_CAP");
  if (!raw || !*raw) return DEFAULT_CAP;
  std::string text = strip(raw);
  std::size_t at = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  bool digits = at < text.size();
  for (std::size_t i = at; i < text.size(); ++i)
    digits = digits && text[i] >= '0' && text[i] <= '9';
  if (!digits || text.size() > 19) {
    throw Error("ZELTO_RUNLOG_CAP must be a whole number of bytes such as 4194304, but it is \"" +
                std::string(raw) + "\"; correct or unset it and start the job again.");
  }
  return std::stoll(text);
}

// Run logs live as long as the process: the tees keep pointers to them and
// stay in front of stdout and stderr while exit handlers and static
// destructors still write, so the list is never destroyed.
std::vector<std::unique_ptr<RunLog>>& logs() {
  static auto* all = new std::vector<std::unique_ptr<RunLog>>;
  return *all;
}

RunLog* CUR = nullptr;

}  // namespace

long long cap() {
  static const long long value = read_cap();
  return value;
}

RunLog& start(std::string cmd, std::vector<std::string> argv, std::string version) {
  // Both read once and may fail; they fail here, before any tee exists.
  cap();
  mask("");
  auto log = std::make_unique<RunLog>(std::move(cmd), std::move(argv), std::move(version));
  RunLog* made = log.get();
  logs().push_back(std::move(log));
  CUR = made;
  install_tees(made);
  return *made;
}

void attach(const std::filesystem::path& run) {
  if (CUR) CUR->attach(run);
}

RunLog* current() {
  return CUR;
}

std::vector<std::string> tail(const std::filesystem::path& path, long long n, std::size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return {};
  }
  off_t size = ::lseek(fd, 0, SEEK_END);
  off_t from = size > static_cast<off_t>(limit) ? size - static_cast<off_t>(limit) : 0;
  std::string bytes;
  bool ok = size >= 0 && ::lseek(fd, from, SEEK_SET) == from;
  char buffer[65536];
  while (ok) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) ok = false;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (!ok) return {};
  std::vector<std::string> lines = splitlines(repair_utf8(bytes));
  // As a slice from the end: a count of 0 keeps every line, a negative
  // count drops that many lines from the front.
  std::size_t skip;
  if (n > 0) {
    skip =
        lines.size() > static_cast<std::size_t>(n) ? lines.size() - static_cast<std::size_t>(n) : 0;
  } else {
    skip = std::min(lines.size(), static_cast<std::size_t>(-n));
  }
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(skip));
  return lines;
}

}  // namespace zelto::runlog
