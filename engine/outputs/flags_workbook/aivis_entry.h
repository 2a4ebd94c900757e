// The Rendering and AI Visibility tab for other workbooks: the entry that
// the audit workbook loads from libzelto_xlsx.so by name.
//
// Appends the tab to `book` from the run pack `pack` and gives it, or gives
// null with a malloc'd sentence in *error (the caller frees it) when the tab
// could not be made; a tab that failed half-way stays as far as it got. No
// exception leaves it.
#pragma once

#include "core/json.h"
#include "outputs/workbook/workbook.h"

extern "C" {
using ZeltoXlsxAivisFn = zelto::workbook::Sheet* (*)(zelto::workbook::Book* book,
                                                     const zelto::Json* pack, char** error);
zelto::workbook::Sheet* zelto_xlsx_aivis_sheet(zelto::workbook::Book* book, const zelto::Json* pack,
                                               char** error);
}
