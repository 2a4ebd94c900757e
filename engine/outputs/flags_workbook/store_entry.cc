#include "store_entry.h"

#include "core/c_text.h"

#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "flags_workbook.h"
#include "room.h"

namespace zelto::xlsx {

namespace {

Json store(const std::string& action, const std::string& run, const std::string& out,
           const std::string& email) {
  if (std::string refused = room_refusal(run); !refused.empty()) throw Error(refused);
  if (action == "make") {
    Json r = build(run, {.out = out});
    r.erase("links");
    return r;
  }
  return send_drive(run, email);
}

}  // namespace

}  // namespace zelto::xlsx

extern "C" char* zelto_xlsx_store(const char* action, const char* run, const char* out,
                                  const char* email, int* status) {
  try {
    zelto::Json r = zelto::xlsx::store(action ? action : "", run ? run : "", out ? out : "",
                                       email ? email : "");
    *status = 0;
    return zelto::malloc_copy(zelto::dumps(r));
  } catch (const zelto::NotYetError& e) {
    *status = zelto::NotYetError::kExitStatus;
    return zelto::malloc_copy(e.what());
  } catch (const std::exception& e) {
    *status = 1;
    return zelto::malloc_copy(e.what());
  } catch (...) {
    *status = 1;
    return zelto::malloc_copy("The workbook could not be made for an unknown reason.");
  }
}
