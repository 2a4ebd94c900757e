// The Connections screen's key tests over any answer, served by a loopback
// stand-in of every service on 127.0.0.1: the first byte picks the service
// whose saved key is tested (the model servers, the Chrome UX Report, the
// Natural Language API, the link and ranking services, DataForSEO,
// Cloudflare, SEO Gets, Bing), the second the status, the rest is the body
// every request gets. Each test answers one sentence, or refuses with one;
// none says a list it does not have ("Models include .").
//
// Dictionary: json.dict
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/endpoints.h"
#include "core/errors.h"
#include "core/json.h"
#include "input_file.h"
#include "sources/connect/connect.h"
#include "stand_in.h"

// The picking bytes first, then the answer.
#define ZELTO_JSON_PREFIX 2
#include "json_mutator.h"

namespace {

constexpr const char* SERVICES[] = {"anthropic",  "openai",     "gemini",   "crux", "entities",
                                    "ahrefs",     "semrush",    "majestic", "moz",  "lumar",
                                    "dataforseo", "cloudflare", "zodaduv",  "bing", "indexnow"};
constexpr std::size_t COUNT = sizeof SERVICES / sizeof SERVICES[0];

// Every service's address at the stand-in, and a key saved for each.
void set_up() {
  static const bool done = [] {
    const std::string at = zelto::fuzzing::StandIn::shared().base();
    for (const zelto::Endpoint& e : zelto::ENDPOINTS)
      ::setenv(("ZELTO_ENDPOINT_" + std::string(e.name)).c_str(), at.c_str(), 1);
    const auto dir = zelto::fuzzing::input_file(nullptr, 0, "none").parent_path();
    ::setenv("ZELTO_DATA", dir.c_str(), 1);
    ::setenv("ZELTO_SECRETS_FILE", "1", 1);
    zelto::Json secrets = zelto::Json::object();
    for (const zelto::connect::Service& s : zelto::connect::services())
      secrets[std::string(s.item)] = "key-0123456789:secret";
    const std::string text = zelto::dumps(secrets);
    zelto::fuzzing::input_file(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                               "secrets.json");
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  set_up();
  std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);
  zelto::fuzzing::StandIn::shared().answer(zelto::fuzzing::status_of(data[1]), body);
  zelto::Json told;
  try {
    told = zelto::connect::key_test(SERVICES[data[0] % COUNT], "");
  } catch (const zelto::Error&) {
    return 0;  // the sentence the user reads
  }
  if (!told.is_object() || !told.contains("said") || !told["said"].is_string()) __builtin_trap();
  const std::string said = told["said"].get<std::string>();
  if (said.empty() || said.find("include .") != std::string::npos) __builtin_trap();
  return 0;
}
