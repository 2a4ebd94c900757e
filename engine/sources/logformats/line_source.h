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
  // True when the text, past leading white space, opens a JSON array of
  // objects ("[{" or "[]"); an address in brackets ("[::1] - -") is not one.
  bool opens_array();
  // In a JSON array that opens_array() found: the next element's text (an
  // element over kMaxLine bytes is read to its end without being kept and
  // reported as too long), or end at the closing bracket or the text's end.
  Got next_element(std::string& out);

 protected:
  // Fills up to `size` bytes; 0 at the end. Throws LogError.
  virtual std::size_t read(char* into, std::size_t size) = 0;

 private:
  bool fill();
  // The byte at `at_` (filling as needed), or -1 at the end.
  int peek();
  std::string buffer_;
  std::size_t at_ = 0;
  bool done_ = false;
  bool in_array_ = false;
};

}  // namespace zelto::logformats
