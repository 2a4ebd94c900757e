// The input of the harnesses that read one service answer: a picking byte
// (which reader, which mode) and then the answer's JSON. An input that is
// not JSON is passed over: the answers' JSON reader has a harness of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/errors.h"
#include "core/json.h"

namespace zelto::fuzzing {

// Runs read(pick, answer); a refusal with its sentence is the sound end of
// an odd answer, anything else reaches the fuzzer.
template <class Read>
int read_picked_answer(const std::uint8_t* data, std::size_t size, Read read) {
  if (size == 0) return 0;
  Json answer;
  try {
    answer = zelto::loads(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  } catch (const zelto::Error&) {
    return 0;
  }
  try {
    read(data[0], answer);
  } catch (const zelto::Error&) {
    // The sentence the user reads.
  }
  return 0;
}

}  // namespace zelto::fuzzing
