// "-m <module>": an engine module's own command line, run in this process.
// The module is lib<module>.so beside the bridge (never a path from the
// caller) and exports  extern "C" int zelto_main(int argc, char** argv);
// argv[0] is the module's name.
#include <dlfcn.h>

#include <cstdio>

#include "core/safe_name.h"
#include "dispatch.h"
#include "engine_folders.h"

namespace zelto::bridge {

namespace {

using ModuleMain = int (*)(int, char**);

int refuse(const std::string& sentence) {
  std::fprintf(stderr, "%s\n", sentence.c_str());
  return EXIT_UNKNOWN;
}

bool is_module_name(const std::string& name) {
  if (!is_safe_component(name) || name.starts_with(".")) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

int run_module(const Words& words) {
  if (words.empty()) {
    return refuse("The -m option needs a module name, such as \"-m zelto_crawl\".");
  }
  const std::string& name = words.front();
  if (!is_module_name(name)) {
    return refuse("\"" + name +
                  "\" is not an engine module name; use a name such as \"zelto_crawl\".");
  }
  std::filesystem::path file = app_dir() / ("lib" + name + ".so");
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) {
    const char* why = ::dlerror();
    return refuse("The engine module " + name + " cannot be loaded from " + file.string() + " (" +
                  (why ? why : "unknown reason") + "); reinstall Zelto or check the module name.");
  }
  auto entry = reinterpret_cast<ModuleMain>(::dlsym(handle, "zelto_main"));
  if (!entry) {
    return refuse("The engine module " + name +
                  " has no command line (no zelto_main); it can only be used by other modules.");
  }
  std::vector<std::string> copies(words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Lines reach a pipe as they are printed, as the callers read them live.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int status = entry(static_cast<int>(copies.size()), argv.data());
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}

}  // namespace zelto::bridge
