// The question box's flow over any model answer, served by a loopback
// stand-in of the local model server and of the hosted API on 127.0.0.1:
// the first byte picks the way (the local server, a warm-up of it, or the
// user's own key), the second the status, the rest is the body every
// request gets (the installed models and the answer alike). Every way gives
// one record: an error worded with its code, or a pick that is on the
// window's list (else "none") with words that are in the question (else "").
//
// Dictionary: json.dict
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"
#include "front/ask/ask.h"
#include "stand_in.h"

// The picking bytes first, then the answer.
#define ZELTO_JSON_PREFIX 2
#include "json_mutator.h"

namespace {

constexpr const char* QUESTION = "titles too long on the blog";

const zelto::Json& items() {
  static const zelto::Json list = zelto::loads(
      R"([{"id": "check:HT-001", "text": "Titles too long"},
          {"id": "tab:pages", "text": "All pages"},
          {"id": "filter:blog", "text": "The blog"}])");
  return list;
}

void set_up() {
  static const bool done = [] {
    const std::string at = zelto::fuzzing::StandIn::shared().base();
    ::setenv("ZELTO_OLLAMA_URL", at.c_str(), 1);
    ::setenv("ZELTO_READER_API_URL", at.c_str(), 1);
    return true;
  }();
  (void)done;
}

bool listed(const std::string& pick) {
  if (pick == "none") return true;
  for (const zelto::Json& it : items())
    if (it.value("id", std::string()) == pick) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  set_up();
  std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);
  zelto::fuzzing::StandIn::shared().answer(zelto::fuzzing::status_of(data[1]), body);
  const int way = data[0] % 3;
  const std::optional<std::string> key =
      way == 2 ? std::optional<std::string>("sk-test") : std::nullopt;
  const zelto::Json record = zelto::ask::ask(QUESTION, items(), key, way == 1);
  if (!record.is_object()) __builtin_trap();
  if (record.contains("error")) {
    if (!record["error"].is_string() || record["error"].get<std::string>().empty() ||
        !record.contains("code"))
      __builtin_trap();
    return 0;
  }
  if (record.contains("warm")) return 0;
  if (!record["pick"].is_string() || !listed(record["pick"].get<std::string>())) __builtin_trap();
  // The words are the question's own, in any case.
  const std::string part = zelto::lower(record["part"].get<std::string>());
  if (zelto::lower(QUESTION).find(part) == std::string::npos) __builtin_trap();
  return 0;
}
