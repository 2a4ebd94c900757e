/*
 * Turns environment variables into the fetcher's limits through one strict parser. Each accessor
 * keeps its number in a function-local static, so the variable is read at the first call and later
 * changes to it have no effect. A malformed value throws from that call, not at program start.
 */
#include "net/fetch_limits.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/errors.h"
#include "core/text.h"

namespace zelto::crawl {

long long env_limit(std::string_view name, long long fallback) {
  const char* raw = std::getenv(std::string(name).c_str());
  if (!raw || !*raw) return fallback;
  std::string text = strip(raw);
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE ||
      text.find_first_of("0123456789") == std::string::npos) {
    throw Error(std::string(name) + " is \"" + raw +
                "\", which is not a whole number; unset it or give a number such as " +
                std::to_string(fallback) + ".");
  }
  return n;
}

long long offline_max() {
  static const long long v = env_limit("ZELTO_OFFLINE_MAX", 1800);
  return v;
}

long long refusal_limit() {
  static const long long v = env_limit("ZELTO_REFUSALS", 6);
  return v;
}

long long failure_limit() {
  static const long long v = env_limit("ZELTO_FAILURES", 10);
  return v;
}

long long backoff_percent() {
  static const long long v = env_limit("ZELTO_BACKOFF_PERCENT", 100);
  return v;
}

long long fetch_timeout() {
  // Zero and negative numbers pass env_limit, so the floor is applied here: ZELTO_FETCH_TIMEOUT=0
  // gives 1.
  static const long long v = std::max(1LL, env_limit("ZELTO_FETCH_TIMEOUT", 20));
  return v;
}

}  // namespace zelto::crawl
