// The entities source's reader of Natural Language's answers, served by a
// loopback stand-in on 127.0.0.1: the first byte picks the status, the rest
// is the body of the analyzeEntities answer, read as the source reads it
// (one try through the sources' client) and kept as a page's row. Every
// answer gives an answer object (an error answer for an error status or a
// body that is not JSON), then a row of at most KEPT entities, each with its
// six fields, that the source table can store, or no row.
//
// Dictionary: json.dict
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/errors.h"
#include "core/json.h"
#include "sources/client/client.h"
#include "sources/entities/entities.h"
#include "stand_in.h"

namespace {

using zelto::Json;

constexpr const char* FIELDS[] = {"name", "type", "salience", "mid", "wikipedia", "mentions"};

void check_row(const Json& row) {
  const Json& list = row.at("entities");
  if (!list.is_array() || list.size() > zelto::entities::KEPT) __builtin_trap();
  for (const Json& item : list) {
    for (const char* field : FIELDS) {
      if (!item.contains(field)) __builtin_trap();
    }
    if (!item["mentions"].is_number_unsigned()) __builtin_trap();
  }
  // As the source table stores it.
  (void)zelto::dumps(row);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  using zelto::fuzzing::StandIn;
  StandIn::shared().answer(zelto::fuzzing::status_of(data[0]),
                           std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  static const zelto::sources::Calls calls({.tries = 1, .pause = [](double) {}});
  static const std::string url = StandIn::shared().base() + "/v1/documents:analyzeEntities";
  const Json body{{"document", Json{{"type", "PLAIN_TEXT"}, {"content", "Tea"}}},
                  {"encodingType", "UTF8"}};
  const std::optional<Json> answer = calls.json("entities-www.example.com", url, body);
  if (!answer || !answer->is_object()) __builtin_trap();
  const auto row = zelto::entities::page_record(*answer, "Tea guide", "Tea");
  if (row) check_row(*row);
  return 0;
}
