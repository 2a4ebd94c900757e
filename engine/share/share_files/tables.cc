// The share module's folders and the plain tests behind its two patterns.
#include <cstdlib>

#include "folders/paths/paths.h"
#include "share_files.h"

namespace zelto::share {

namespace {

struct Folders {
  fs::path runs, data;
};

const Folders& folders() {
  // The lambda runs once, even when several threads ask first together, and the references given
  // out stay valid until the program exits.
  static const Folders f = [] {
    paths::Folders d = paths::default_folders();
    const char* env = std::getenv("ZELTO_DATA");
    return Folders{d.runs, env && *env ? fs::path(env) : fs::path(d.data)};
  }();
  return f;
}

// ASCII alone, whatever the locale, so accented letters fail.
bool alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

const fs::path& RUNS() {
  return folders().runs;
}
const fs::path& DATA() {
  return folders().data;
}

bool run_name_ok(std::string_view run) {
  // The first character must be a letter or digit, which rules out ".", ".." and hidden names.
  if (run.empty() || run.size() > 160 || !alnum(run[0])) return false;
  for (char c : run.substr(1)) {
    if (!alnum(c) && c != '.' && c != '_' && c != ':' && c != '-') return false;
  }
  return true;
}

bool host_ok(std::string_view host) {
  if (auto colon = host.rfind(':'); colon != host.npos) {
    const std::string_view port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port[0] == '0') return false;
    for (char c : port)
      if (c < '0' || c > '9') return false;
    // Five digits can still be too many: "65535" passes, "70000" does not.
    if (std::stol(std::string(port)) > 65535) return false;
    host = host.substr(0, colon);
  }
  // "example.com" splits at 7 into "example" and "com", two labels, and passes. "localhost" has
  // one and fails; "a..b" fails on its empty label.
  int labels = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = host.find('.', start);
    std::string_view label = host.substr(start, dot == host.npos ? host.npos : dot - start);
    if (label.empty()) return false;
    for (char c : label) {
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    }
    ++labels;
    if (dot == host.npos) break;
    start = dot + 1;
  }
  return labels >= 2;
}

}  // namespace zelto::share
