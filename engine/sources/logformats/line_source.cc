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

std::string LineSource::rest(std::size_t cap) {
  std::string out = buffer_.substr(at_);
  at_ = buffer_.size();
  char chunk[kChunk];
  while (std::size_t got = read(chunk, sizeof chunk)) {
    out.append(chunk, got);
    if (out.size() > cap) {
      throw LogError("A log that is one JSON array is larger than " + std::to_string(cap >> 20) +
                     " MiB; split it into JSON lines (one object a line) and read it again.");
    }
  }
  done_ = true;
  return out;
}

}  // namespace zelto::logformats
