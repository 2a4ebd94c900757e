// The computer's time zone for one test: TZ set while the scope lives and
// put back after, so the dates the outputs write are the same on every
// computer the tests run on.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace zelto::testkit {

class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* was = std::getenv("TZ")) was_ = was;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneScope() {
    if (was_) {
      ::setenv("TZ", was_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  std::optional<std::string> was_;
};

}  // namespace zelto::testkit
