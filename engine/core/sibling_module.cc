/*
 * Asks dladdr which file this function was loaded from and loads lib<module>.so from the same
 * folder; the handle is never closed, so the symbol stays usable.
 */
#include "core/sibling_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace zelto {

void* sibling_symbol(std::string_view module, const char* symbol) {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&sibling_symbol), &info) || !info.dli_fname) {
    return nullptr;
  }
  std::filesystem::path lib =
      std::filesystem::path(info.dli_fname).parent_path() / ("lib" + std::string(module) + ".so");
  void* handle = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_GLOBAL);
  return handle ? ::dlsym(handle, symbol) : nullptr;
}

}  // namespace zelto
