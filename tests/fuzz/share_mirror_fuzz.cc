// The share-link mirror's readers of the share service's answers, served by
// a loopback stand-in on 127.0.0.1: the first byte picks the exchange (a
// blob stored through the direct route or the account's, a blob removed, a
// blob looked for), the second the status, the rest is the body every
// request gets. Each gives its status or true, false or nothing, or refuses
// with a sentence of the mirror's own.
//
// Dictionary: json.dict
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "share/mirror/mirror.h"
#include "stand_in.h"

namespace {

namespace mirror = zelto::mirror;
using zelto::fuzzing::StandIn;

enum Exchange : std::uint8_t { PUT_DIRECT, PUT_ACCOUNT, REMOVE, HELD, EXCHANGES };

const std::string& base() {
  static const std::string b = [] {
    const std::string at = StandIn::shared().base();
    ::setenv("ZELTO_MIRROR", at.c_str(), 1);
    return at;
  }();
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto which = static_cast<Exchange>(data[0] % EXCHANGES);
  const int status = zelto::fuzzing::status_of(data[1]);
  StandIn::shared().answer(status, std::string(reinterpret_cast<const char*>(data + 2), size - 2));
  const mirror::Route direct{"direct", base() + "/blob/", "token-1"};
  const mirror::Route account{"account", base() + "/api/mirror/blob/", "token-2"};
  std::string blob = "sealed bytes";
  try {
    switch (which) {
      case PUT_DIRECT:
      case PUT_ACCOUNT: {
        const int st = mirror::put("b1", blob, 5, which == PUT_DIRECT ? &direct : &account);
        if (st != 200) __builtin_trap();
        break;
      }
      case REMOVE: {
        const int st = mirror::send("DELETE", "b1", nullptr, 5, &direct);
        if (st != 404 && (st < 200 || st > 299)) __builtin_trap();
        break;
      }
      default: {
        const auto held = mirror::held("b1");
        if (held && *held != (status == 200)) __builtin_trap();
        break;
      }
    }
  } catch (const mirror::Failure&) {
    // A sentence of the mirror's own: an answer it does not take.
  }
  return 0;
}
