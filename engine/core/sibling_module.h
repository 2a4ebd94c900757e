// A symbol of another engine module, loaded by name from the engine's app
// folder (the folder holding this library), for a module that may not link
// the one it calls: a lower role binding what a higher role provides.
//
//   auto fn = reinterpret_cast<const Rules* (*)()>(sibling_symbol("zelto_alerts",
//   "zelto_alerts_rules")); if (fn) rules = fn();
#pragma once

#include <string_view>

namespace zelto {

// `symbol` of lib<module>.so in the app folder, loaded once by the dynamic
// loader (RTLD_NOW | RTLD_GLOBAL); null when the library does not load or
// has no such symbol.
void* sibling_symbol(std::string_view module, const char* symbol);

}  // namespace zelto
