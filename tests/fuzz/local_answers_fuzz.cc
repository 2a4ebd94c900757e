// The local-listing readers of DataForSEO's answers over any JSON: the
// first byte picks the road (maps searches asked live, or posted to a queue
// and fetched once ready), the rest is the answer every request gets. The
// answers found are then read as a grid reads them (the business's rank
// among a search's items, the grid's figures) and as the Listings Check
// reads a profile. Each is read, or refused with a line in the run's
// errors; none may throw anything but a sentence of its own.
//
// Dictionary: json.dict
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/json.h"
#include "input_file.h"
#include "picked_answer.h"
#include "sources/local/local.h"

// The picking byte first, then the answer.
#define ZELTO_JSON_PREFIX 1
#include "json_mutator.h"

namespace {

namespace local = zelto::local;
using zelto::Json;

void answering(local::Run& R, const Json& answer) {
  R.calls.recorded.reset();
  R.calls.tries = 1;
  R.calls.pause = [](double) {};
  R.calls.http = [answer](const std::string&, const std::optional<Json>&,
                          const zelto::http::Headers&, double) { return answer; };
}

// Two searches of one point each, as a grid tags its tasks.
const Json& tasks() {
  static const Json t = zelto::loads(
      R"([{"tag": "0:0:0", "keyword": "plumber", "location_coordinate": "41.88,-87.63,15z",)"
      R"( "language_code": "en", "depth": 20},)"
      R"( {"tag": "1:0:0", "keyword": "plumber near me", "location_coordinate": "41.88,-87.63,15z",)"
      R"( "language_code": "en", "depth": 20}])");
  return t;
}

void read(bool live, const Json& answer) {
  static const std::filesystem::path replay =
      zelto::fuzzing::input_file(nullptr, 0, "none").parent_path();
  local::Run R(2.0, replay);
  answering(R, answer);
  // No wait for queued tasks: one poll, then what is left stays queued.
  const local::Asked asked = local::ask(R, local::MAPS, tasks(), live ? "live" : "standard", 0.0);
  const Json who = {{"place_id", "ChIJ-example"},
                    {"cid", "1234567890"},
                    {"host", "plumbing.example"},
                    {"phone", "+1 312 555 0100"},
                    {"name", "Example Plumbing"}};
  Json cells = Json::array();
  for (const auto& [tag, got] : asked.got.items()) {
    Json cell = {{"row", 0}, {"col", 0}, {"asked", true}, {"rank", nullptr}};
    if (!got.is_null() && got.is_object() && got.contains("items")) {
      auto [rank, title] = local::match(got["items"], who);
      cell["rank"] = rank;
      cell["title"] = title;
      const Json& items = got["items"];
      if (items.is_array() && !items.empty() && items[0].is_object() &&
          items[0].contains("title") && local::truthy(items[0]["title"]))
        cell["first"] = local::number_text(items[0]["title"]);
    }
    cells.push_back(cell);
    (void)local::profile_of(got);
  }
  (void)local::summary(cells);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return zelto::fuzzing::read_picked_answer(
      data, size, [](std::uint8_t pick, const Json& answer) { read(pick % 2 == 0, answer); });
}
