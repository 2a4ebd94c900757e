// The page's list of the checks this engine has, for the counts the New
// Crawl sheet shows before a crawl: the build writes it once every check
// group is built, as the catalogue's scripts are written from the catalogue.
#include <set>

#include "core/files.h"
#include "driver.h"
#include "folders/check_library/check_library.h"

namespace zelto::checks {

void write_engine_checks(const std::filesystem::path& out, const std::filesystem::path& folder) {
  const library::Library& lib = library::shared();
  std::set<std::string> ids, guesses;
  // The ids the groups name: a crawl's counts hold only checks a group
  // ran, so the proposed D12 that union_expect adds for the definitions is
  // no check of this engine until a group names it.
  for (const auto& e : groups(folder)) {
    for (const auto& [id, phrase] : e.group->EXPECT) {
      const std::string p = lib.primary(id);
      if (library::counted_id(id)) ids.insert(p);
      if (!lib.retired(id) && lib.is_guess(p)) guesses.insert(p);
    }
  }
  write_atomic(out,
               "// Written by the build from the check groups of this engine "
               "(zelto_checks --engine-checks).\nwindow.ZELTO_ENGINE_CHECKS = " +
                   dumps(Json(ids)) + ";\nwindow.ZELTO_ENGINE_GUESSES = " + dumps(Json(guesses)) +
                   ";\n");
  std::printf("%zu checks of this engine and %zu guess checks written to %s\n", ids.size(),
              guesses.size(), out.string().c_str());
  std::fflush(stdout);
}

}  // namespace zelto::checks
