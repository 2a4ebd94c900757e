// One engine process run to its end: the answer is its standard output
// when it exits with status 0, else its trimmed standard error.
#pragma once

#include <functional>
#include <string>

#include "process.h"

namespace zelto::shell {

// Builds the engine process for a list of words (engine.h's `bridge`, or
// a test's own engine folder).
using BridgeFn = std::function<ProcessSpec(Words)>;

// An answer text (ok) or an error text.
struct Outcome {
  bool ok = false;
  std::string text;
  static Outcome answer(std::string t) { return {true, std::move(t)}; }
  static Outcome error(std::string t) { return {false, std::move(t)}; }
};

constexpr const char* kCannotStart = "cannot start the engine: ";

// Stdin is the null device.
Outcome read(const BridgeFn& bridge, Words words);

// Stdin is a pipe fed with `input` on a writer thread of its own while both
// output pipes are drained, so no size of input or output can deadlock.
Outcome read_with_input(const BridgeFn& bridge, Words words, const std::string& input);

// Decides as `read` does from a finished process.
Outcome decide(const Finished& done);

}  // namespace zelto::shell
