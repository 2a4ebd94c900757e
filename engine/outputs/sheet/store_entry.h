// The entry the engine host loads from libzelto_sheet.so for its store word
// `gsheet`: action "make" builds the audit workbook of the run folder `run`
// (into `out`, or the "_exports" folder beside the run folders when empty)
// and, when `to` is "gdrive:" and an e-mail address, uploads it to that
// account's Google Drive; `version` is the program's version text.
//
// Gives malloc'd text the caller frees: the answer's JSON when *status is
// 0, else one sentence with *status 1. No exception leaves it.
#pragma once

extern "C" {
using ZeltoSheetStoreFn = char* (*)(const char* action, const char* run, const char* out,
                                    const char* to, const char* version, int* status);
char* zelto_sheet_store(const char* action, const char* run, const char* out, const char* to,
                        const char* version, int* status);
}
