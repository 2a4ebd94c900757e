/*
 * Wraps aivis_sheet for callers that cannot take a C++ exception: a failure becomes a null result,
 * with its text only if error is given. Since aivis_sheet returns nothing, the finished tab is
 * found by name.
 */
#include "aivis_entry.h"

#include "all_flags.h"
#include "core/c_text.h"

extern "C" zelto::workbook::Sheet* zelto_xlsx_aivis_sheet_of_run(zelto::workbook::Book* book,
                                                                 const zelto::Json* pack,
                                                                 const char* run, char** error) {
  try {
    zelto::xlsx::aivis_sheet(*book, *pack, std::filesystem::path(run));
    return book->find(std::string(zelto::xlsx::AIVIS));
  } catch (const std::exception& e) {
    if (error) *error = zelto::malloc_copy(e.what());
  } catch (...) {
    if (error) *error = zelto::malloc_copy("The Rendering and AI Visibility tab failed.");
  }
  return nullptr;
}
