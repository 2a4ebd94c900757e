// Shared pieces of the AI reader's tests: environment variables set for one
// case, and the module values each case starts from.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "sources/ai_reader/ai_reader.h"

namespace zelto::reader::test {

// Sets (or, with nullopt, removes) variables for the life of the object.
class Env {
 public:
  Env& set(const std::string& name, std::optional<std::string> value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
    return *this;
  }
  ~Env() {
    for (const auto& [k, v] : saved_) {
      if (v)
        ::setenv(k.c_str(), v->c_str(), 1);
      else
        ::unsetenv(k.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// The module values as a fresh process has them, with short waits so a
// silent server costs a fifth of a second, not two minutes.
inline void reset_module(double max_bytes = 6.4e9) {
  STOP.asked = false;
  STOP.in_call = false;
  BUDGET = 1200;
  MAX_BYTES = max_bytes;
  SIZES.clear();
  WAITS.call = 0.2;
  WAITS.floor = 0.2;
  WAITS.tags = 1;
}

}  // namespace zelto::reader::test
