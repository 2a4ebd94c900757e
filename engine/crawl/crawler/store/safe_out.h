// Standard output that survives its reader: a crawl left running after the
// window quit keeps fetching and saving even though nobody reads its lines.
// Operating-system errors of a write or flush (a broken pipe, EIO) are
// swallowed; the text of that write is lost and the next write tries again.
#pragma once

#include <cstdio>
#include <string_view>

namespace zelto::crawl {

class SafeOut {
 public:
  explicit SafeOut(std::FILE* f) : f(f) {}
  // Writes x; returns the characters written, or all of x's characters when
  // the stream failed with an operating-system error.
  std::size_t write(std::string_view x);
  void flush();
  int fileno() const;
  bool isatty() const;

  std::FILE* f;  // shared, never closed here
};

// Makes broken-pipe writes fail with EPIPE instead of ending the process,
// and gives the process-wide wrapper around stdout.
SafeOut& install_safe_out();
SafeOut& safe_out();

// One line (a line feed is added) through the wrapper, flushed at once.
void emit(std::string_view line);

}  // namespace zelto::crawl
