// The all-flags workbook's Drive and Sheets requests over any answer,
// served by a loopback stand-in of Google Drive and Sheets on 127.0.0.1:
// the first byte picks the status, the rest is the body every request gets
// (the upload's answer and the sheet listing alike). The upload either
// gives the sheet's address, or stops with a sentence; the error answer of
// any status is worded for the user without throwing.
//
// Dictionary: json.dict
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/json.h"
#include "input_file.h"
#include "outputs/flags_workbook/drive.h"
#include "stand_in.h"

// The picking byte first, then the answer.
#define ZELTO_JSON_PREFIX 1
#include "json_mutator.h"

namespace {

// The record of a saved workbook with two tabs linking each other.
const zelto::Json& saved() {
  static const zelto::Json r = [] {
    const std::string at = zelto::fuzzing::StandIn::shared().base();
    for (const char* name : {"ZELTO_ENDPOINT_GOOGLE_API", "ZELTO_ENDPOINT_GOOGLE_SHEETS",
                             "ZELTO_ENDPOINT_GOOGLE_DOCS"})
      ::setenv(name, at.c_str(), 1);
    const std::string bytes = "PK workbook bytes";
    const auto file = zelto::fuzzing::input_file(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), "flags.xlsx");
    return zelto::Json{
        {"file", file.string()},
        {"links", {{"summary", {{3, "Flags", "See the flags"}}}, {"back", {{"Flags", 1}}}}},
        {"flags", 1},
        {"rows", 2},
        {"compared_with", nullptr}};
  }();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const zelto::Json& record = saved();
  const int status = zelto::fuzzing::status_of(data[0]);
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  zelto::fuzzing::StandIn::shared().answer(status, body);
  const zelto::xlsx::DriveError refused = zelto::xlsx::drive_error(status, body);
  if (std::string(refused.what()).empty() && !body.empty()) __builtin_trap();
  (void)zelto::xlsx::drive_said(refused.code, refused.raw, "ann@example.com");
  try {
    const zelto::Json told = zelto::xlsx::upload(record, "token-1", "folder-1",
                                                 zelto::xlsx::http_call, zelto::xlsx::http_call);
    if (!told["url"].is_string() || told["url"].get<std::string>().empty()) __builtin_trap();
    if (!told["links_fixed"].is_boolean()) __builtin_trap();
  } catch (const zelto::Error&) {
    // The sentence the user reads.
  }
  return 0;
}
