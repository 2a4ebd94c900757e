#include "store_entry.h"

#include <filesystem>

#include "core/c_text.h"
#include "sheet.h"

namespace zelto::sheet {

namespace {

constexpr std::string_view DRIVE = "gdrive:";

Json store(const std::string& action, const std::string& run, const std::string& out,
           const std::string& to, const std::string& version) {
  if (action != "make") {
    throw Error("The gsheet request takes the action make; \"" + action + "\" is not one.");
  }
  Caps c = caps();
  Json r = build(run, out, version, c);
  if (!to.starts_with(DRIVE)) return r;
  std::string local = r["path"].get<std::string>();
  auto remove_local = [&] {
    std::error_code ec;
    std::filesystem::remove(local, ec);
  };
  try {
    r = send(r, to.substr(DRIVE.size()));
  } catch (...) {
    remove_local();
    throw;
  }
  remove_local();
  return r;
}

}  // namespace

}  // namespace zelto::sheet

extern "C" char* zelto_sheet_store(const char* action, const char* run, const char* out,
                                   const char* to, const char* version, int* status) {
  try {
    zelto::Json r = zelto::sheet::store(action ? action : "", run ? run : "", out ? out : "",
                                        to ? to : "", version ? version : "");
    *status = 0;
    return zelto::malloc_copy(zelto::dumps(r));
  } catch (const std::exception& e) {
    *status = 1;
    return zelto::malloc_copy(e.what());
  } catch (...) {
    *status = 1;
    return zelto::malloc_copy("The audit workbook could not be made for an unknown reason.");
  }
}
