#include "engine_request.h"

#include <system_error>

#include "core/text.h"

namespace zelto::shell {
namespace {

Outcome run(const BridgeFn& bridge, Words words, bool with_input, const std::string& input) {
  ProcessSpec spec = bridge(std::move(words));
  spec.stdin_pipe = with_input;
  Child child;
  try {
    child = spawn(spec);
  } catch (const SpawnError& e) {
    return Outcome::error(std::string(kCannotStart) + e.what());
  }
  return decide(collect(child, input));
}

}  // namespace

Outcome decide(const Finished& done) {
  if (done.exit.ok()) return Outcome::answer(repair_utf8(done.out));
  return Outcome::error(strip(repair_utf8(done.err)));
}

Outcome read(const BridgeFn& bridge, Words words) {
  return run(bridge, std::move(words), false, "");
}

Outcome read_with_input(const BridgeFn& bridge, Words words, const std::string& input) {
  return run(bridge, std::move(words), true, input);
}

}  // namespace zelto::shell
