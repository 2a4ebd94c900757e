// import-preview FILE [--map JSON]: how the import module will read an
// export (its tool, header row, column match, rows and addresses), answered
// by the module in this process.
#include <cstdlib>
#include <memory>

#include "core/errors.h"
#include "frame/module_entry.h"
#include "frame/requests.h"

namespace zelto::bridge {

namespace {

constexpr const char* USAGE = "usage: bridge import-preview FILE [--map JSON]";

using PreviewFn = char* (*)(const char*, const char*, int*);

}  // namespace

std::string answer_import_preview(const Words& args, const std::string&) {
  std::string file, map;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--map" || args[i] == "--mapping") {
      if (i + 1 >= args.size()) throw UsageError("--map needs the mapping as JSON text.", USAGE);
      map = args[++i];
    } else if (file.empty() && !args[i].starts_with("-")) {
      file = args[i];
    } else {
      throw UsageError("\"" + args[i] + "\" is not an argument of import-preview.", USAGE);
    }
  }
  if (file.empty()) throw UsageError("The import preview needs the export file.", USAGE);
  auto preview = module_entry_as<PreviewFn>("libzelto_import.so", "zelto_import_preview",
                                            "import module", "import preview entry");
  int failed = 1;
  std::unique_ptr<char, decltype(&std::free)> text(preview(file.c_str(), map.c_str(), &failed),
                                                   &std::free);
  if (!text) throw Error("The import preview ran out of memory.");
  if (failed) throw Error(text.get());
  return std::string(text.get()) + "\n";
}

}  // namespace zelto::bridge
