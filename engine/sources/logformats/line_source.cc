#include "line_source.h"

#include <cstring>

#include "logformats.h"

namespace zelto::logformats {

namespace {
constexpr std::size_t kChunk = 1 << 16;
}

bool LineSource::fill() {
  if (done_) return false;
  if (at_ > 0) buffer_.erase(0, at_), at_ = 0;
  std::size_t had = buffer_.size();
  buffer_.resize(had + kChunk);
  std::size_t got = read(buffer_.data() + had, kChunk);
  buffer_.resize(had + got);
  if (got == 0) done_ = true;
  return got > 0;
}

LineSource::Got LineSource::next_line(std::string& out) {
  bool too_long = false;
  for (;;) {
    const char* start = buffer_.data() + at_;
    const void* nl = std::memchr(start, '\n', buffer_.size() - at_);
    if (nl) {
      std::size_t len = static_cast<const char*>(nl) - start + 1;
      if (!too_long && len <= kMaxLine) out.assign(start, len);
      at_ += len;
      return too_long || len > kMaxLine ? Got::too_long : Got::line;
    }
    if (buffer_.size() - at_ > kMaxLine) {
      too_long = true;
      at_ = buffer_.size();
    }
    if (!fill()) {
      if (at_ == buffer_.size()) return too_long ? Got::too_long : Got::end;
      out.assign(buffer_, at_, std::string::npos);
      at_ = buffer_.size();
      return too_long ? Got::too_long : Got::line;
    }
  }
}

int LineSource::peek() {
  while (at_ >= buffer_.size()) {
    if (!fill()) return -1;
  }
  return static_cast<unsigned char>(buffer_[at_]);
}

bool LineSource::opens_array() {
  std::size_t i = at_;
  auto byte = [&](std::size_t k) -> int {
    while (k >= buffer_.size()) {
      std::size_t before = at_;
      if (!fill()) return -1;
      k -= before - at_;  // fill() drops what was read: keep k on the same byte
      i -= before - at_;
    }
    return static_cast<unsigned char>(buffer_[k]);
  };
  // Looked ahead over at most a line's worth of white space, so a file of
  // blanks is not held.
  auto skip_space = [&] {
    for (int c = byte(i); (c == ' ' || c == '\t' || c == '\r' || c == '\n') && i - at_ < kMaxLine;
         c = byte(i))
      ++i;
  };
  skip_space();
  if (byte(i) != '[') return false;
  ++i;
  skip_space();
  int c = byte(i);
  if (c != '{' && c != ']') return false;
  at_ = i;  // past the opening bracket and the space after it
  in_array_ = true;
  return true;
}

LineSource::Got LineSource::next_element(std::string& out) {
  out.clear();
  if (!in_array_) return Got::end;
  // Past the separators before the element.
  for (int c = peek(); c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; c = peek()) {
    ++at_;
  }
  int c = peek();
  if (c < 0 || c == ']') {
    in_array_ = false;
    done_ = true;
    buffer_.clear();
    at_ = 0;
    return Got::end;
  }
  bool too_long = false, in_string = false, escaped = false;
  int depth = 0;
  std::size_t taken = 0;
  for (c = peek(); c >= 0; c = peek(), ++taken) {
    char ch = static_cast<char>(c);
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (ch == '\\') {
        escaped = true;
      } else if (ch == '"') {
        in_string = false;
      }
    } else if (ch == '"') {
      in_string = true;
    } else if (ch == '{' || ch == '[') {
      ++depth;
    } else if (ch == '}' || ch == ']') {
      if (depth == 0) break;  // the array's own end after a bare value
      --depth;
    } else if (ch == ',' && depth == 0) {
      break;
    }
    if (!too_long) {
      out.push_back(ch);
      if (out.size() > kMaxLine) {
        too_long = true;
        out.clear();
      }
    }
    ++at_;
    if (depth == 0 && !in_string && (ch == '}' || ch == ']')) break;
  }
  // A stray closing brace where an element belongs is one bad element.
  if (taken == 0 && c >= 0) {
    out.push_back(static_cast<char>(c));
    ++at_;
  }
  return too_long ? Got::too_long : Got::line;
}

}  // namespace zelto::logformats
