// The entry the engine host loads from libzelto_xlsx.so for its store word
// `xlsx`: action "make" (the All flags workbook into the folder `out`, or
// the downloads folder when empty) or "drive" (the workbook sent to Google
// Drive as account `email`, or the stored default when empty).
//
// Gives malloc'd text the caller frees: the answer's JSON when *status is
// 0, else one sentence, with *status 1 for a failure and 3 for a
// capability that is not available yet. No exception leaves it.
#pragma once

extern "C" {
using ZeltoXlsxStoreFn = char* (*)(const char* action, const char* run, const char* out,
                                   const char* email, int* status);
char* zelto_xlsx_store(const char* action, const char* run, const char* out, const char* email,
                       int* status);
}
