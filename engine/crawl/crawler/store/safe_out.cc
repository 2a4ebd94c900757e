/*
 * Wraps stdout so that a failed write or flush clears the stream's error and the caller carries
 * on.
 */
#include "store/safe_out.h"

#include <unistd.h>
#include <csignal>

#include "core/text.h"

namespace zelto::crawl {

std::size_t SafeOut::write(std::string_view x) {
  std::size_t n = std::fwrite(x.data(), 1, x.size(), f);
  if (n < x.size() && std::ferror(f)) {
    std::clearerr(f);
    // The full count is reported although text was lost, so the caller sees no short write.
    return code_points(x);
  }
  return code_points(x.substr(0, n));
}

void SafeOut::flush() {
  if (std::fflush(f) != 0) std::clearerr(f);
}

int SafeOut::fileno() const {
  return ::fileno(f);
}

bool SafeOut::isatty() const {
  return ::isatty(fileno()) == 1;
}

SafeOut& safe_out() {
  static SafeOut out(stdout);
  return out;
}

SafeOut& install_safe_out() {
  // By default this signal would end the process before fwrite could report the error.
  std::signal(SIGPIPE, SIG_IGN);
  return safe_out();
}

void emit(std::string_view line) {
  SafeOut& out = safe_out();
  out.write(line);
  out.write("\n");
  out.flush();
}

}  // namespace zelto::crawl
