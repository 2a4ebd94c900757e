// The Rendering and AI Visibility tab for other workbooks: the entry that
// the audit workbook loads from libzelto_xlsx.so by name.
//
// Appends the tab to `book` from the run pack `pack`, taken without its
// findings and its pages' columns (pack::record with findings and
// page_columns false) from the run folder `run`, whose pages it reads again
// from the store one at a time. Gives the tab, or null with a malloc'd
// sentence in *error (the caller frees it) when the tab could not be made;
// a tab that failed half-way stays as far as it got. No exception leaves it.
#pragma once

#include "core/json.h"
#include "outputs/workbook/workbook.h"

extern "C" {
using ZeltoXlsxAivisOfRunFn = zelto::workbook::Sheet* (*)(zelto::workbook::Book* book,
                                                          const zelto::Json* pack, const char* run,
                                                          char** error);
zelto::workbook::Sheet* zelto_xlsx_aivis_sheet_of_run(zelto::workbook::Book* book,
                                                      const zelto::Json* pack, const char* run,
                                                      char** error);
}
