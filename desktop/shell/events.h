// Where the shell's events go: every page of the program. Payloads are
// JSON texts; the sink delivers them in the order emit is called.
#pragma once

#include <string>

namespace zelto::shell {

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(const std::string& event, std::string payload_json) = 0;
};

}  // namespace zelto::shell
