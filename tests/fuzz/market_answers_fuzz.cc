// The market readers of DataForSEO's answers over any JSON: the first byte
// picks the reader (a site's competitors, the searches a domain ranks for,
// its backlink summary, a tracked search's positions and AI Overview
// citations, the sites of a results page; the ranked searches go on into
// the keyword gaps), the rest is the answer every
// request of it gets. Each is read, or refused with a line in the run's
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
#include "sources/market/market.h"

// The picking byte first, then the answer.
#define ZELTO_JSON_PREFIX 1
#include "json_mutator.h"

namespace {

namespace market = zelto::market;
using zelto::Json;

enum Reader : std::uint8_t { COMPETITORS, RANKED, BACKLINKS, SERP, SERP_SITES, READERS };

// The run's client answers every request with `answer`, at once.
void answering(market::Run& R, const Json& answer) {
  R.calls.recorded.reset();
  R.calls.tries = 1;
  R.calls.pause = [](double) {};
  R.calls.http = [answer](const std::string&, const std::optional<Json>&,
                          const zelto::http::Headers&, double) { return answer; };
}

void read(Reader reader, const Json& answer) {
  // A replay folder makes a run without a login; its client is then replaced.
  static const std::filesystem::path replay =
      zelto::fuzzing::input_file(nullptr, 0, "none").parent_path();
  market::Run R(Json(2.0), replay);
  answering(R, answer);
  const Json mk = {{"location_code", 2840}, {"language_code", "en"}};
  switch (reader) {
    case COMPETITORS:
      (void)market::competitors(R, "example.com", mk, 5);
      break;
    case RANKED: {
      // The rows go on into the keyword gaps, as a run takes them.
      const Json rows = market::ranked(R, "example.com", mk);
      if (!rows.is_null()) {
        (void)market::gaps_of(rows, Json{{"rival.example", rows}});
        (void)market::gaps_of(Json{{"rows", Json::array()}}, Json{{"rival.example", rows}});
      }
      break;
    }
    case BACKLINKS:
      (void)market::backlinks(R, "example.com");
      break;
    case SERP:
      (void)market::serp(R, "running shoes", mk, {"example.com", "rival.example"});
      break;
    default:
      (void)market::serp_sites(R, "running shoes", mk);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return zelto::fuzzing::read_picked_answer(data, size, [](std::uint8_t pick, const Json& answer) {
    read(static_cast<Reader>(pick % READERS), answer);
  });
}
