// A source's text, line by line, over a plain file, a gzip stream or bytes
// held in memory. Lines are capped: a longer line is read to its end without
// being kept and reported as too long.
#pragma once

#include <string>

namespace zelto::logformats {

class LineSource {
 public:
  virtual ~LineSource() = default;
  enum class Got { line, too_long, end };
  // The next line with its line end, or end.
  Got next_line(std::string& out);
  // The whole rest of the text, up to `cap` bytes (LogError beyond).
  std::string rest(std::size_t cap);

 protected:
  // Fills up to `size` bytes; 0 at the end. Throws LogError.
  virtual std::size_t read(char* into, std::size_t size) = 0;

 private:
  bool fill();
  std::string buffer_;
  std::size_t at_ = 0;
  bool done_ = false;
};

}  // namespace zelto::logformats
