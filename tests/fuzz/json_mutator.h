// A structure-aware mutator for the harnesses whose input is a few picking
// bytes and then a JSON answer: most mutations parse the answer and change
// one of its values (a value of another kind put in its place, a member or
// an element dropped, a list emptied or grown, a value wrapped in a list,
// another value of the answer copied in), so a text member becomes a
// number, a list or an object as a service's odd answer would have it;
// byte-level mutation does the rest and everything the answer does not
// parse for. Included once, by the harness, after defining
// ZELTO_JSON_PREFIX (the picking bytes left as they are); only the
// libFuzzer build (ZELTO_LIBFUZZER) defines the mutator.
#pragma once

#ifdef ZELTO_LIBFUZZER

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/json.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max);

namespace zelto::fuzzing {

// Every value of the answer, the answer first.
inline void values_of(Json& v, std::vector<Json*>& out) {
  if (out.size() >= 20000) return;
  out.push_back(&v);
  if (v.is_object() || v.is_array()) {
    for (auto& child : v) values_of(child, out);
  }
}

inline Json odd_value(std::minstd_rand& rng) {
  switch (rng() % 16) {
    case 0:
      return nullptr;
    case 1:
      return true;
    case 2:
      return 0;
    case 3:
      return -1;
    case 4:
      return 1e300;
    case 5:
      return std::numeric_limits<std::uint64_t>::max();
    case 6:
      return std::numeric_limits<std::int64_t>::min();
    case 7:
      return 2.5;
    case 8:
      return "";
    case 9:
      return "text";
    case 10:
      return "99999999999999999999";
    case 11:
      return Json::array();
    case 12:
      return Json::object();
    case 13:
      return Json::array({nullptr});
    case 14:
      return Json{{"a", nullptr}};
    default:
      return std::string(300, 'x');
  }
}

inline void change(Json& answer, std::minstd_rand& rng) {
  std::vector<Json*> all;
  values_of(answer, all);
  Json& v = *all[rng() % all.size()];
  switch (rng() % 6) {
    case 0:
    case 1:
      v = odd_value(rng);
      break;
    case 2:
      if (v.is_object() && !v.empty()) {
        auto it = v.begin();
        std::advance(it, static_cast<long>(rng() % v.size()));
        v.erase(it.key());
      } else if (v.is_array() && !v.empty()) {
        v.erase(v.begin() + static_cast<long>(rng() % v.size()));
      } else {
        v = odd_value(rng);
      }
      break;
    case 3:
      if (v.is_array() && !v.empty() && v.size() < 64) {
        v.push_back(v[rng() % v.size()]);
      } else {
        v = Json::array();
      }
      break;
    case 4:
      v = Json::array({v});
      break;
    default: {
      const Json copy = *all[rng() % all.size()];
      v = copy;
      break;
    }
  }
}

}  // namespace zelto::fuzzing

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max, unsigned int seed) {
  std::minstd_rand rng(seed);
  constexpr std::size_t prefix = ZELTO_JSON_PREFIX;
  if (size > prefix && rng() % 4 != 0) {
    zelto::Json answer = zelto::Json::parse(data + prefix, data + size, nullptr, false);
    if (!answer.is_discarded()) {
      zelto::fuzzing::change(answer, rng);
      const std::string text = answer.dump();
      if (prefix + text.size() <= max) {
        std::memcpy(data + prefix, text.data(), text.size());
        return prefix + text.size();
      }
    }
  }
  return LLVMFuzzerMutate(data, size, max);
}

#endif  // ZELTO_LIBFUZZER
