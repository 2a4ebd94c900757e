// gzip data inflated as a stream, under a cap and an optional running check,
// so that a small file claiming gigabytes costs no more memory than the cap
// (RFC 1952; a zlib stream, RFC 1950, is read too). The sitemap reader and
// the export importer both inflate through here.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "core/errors.h"

namespace zelto {

// Data that does not inflate. `truncated` tells data that ends before its
// stream does from data that is damaged.
class GzipError : public Error {
 public:
  GzipError(const std::string& why, bool truncated) : Error(why), truncated_(truncated) {}
  bool truncated() const { return truncated_; }

 private:
  bool truncated_;
};

struct GunzipOptions {
  // The most bytes made: past it the output stops and `cut` is set.
  std::size_t cap = std::numeric_limits<std::size_t>::max();
  // Inflate every member of a multi-member file (as gzip -d does), or stop
  // after the first.
  bool every_member = true;
  // Called before each chunk is kept, with the bytes inflated so far
  // (counting that chunk) and the packed bytes read for them; it may throw
  // to stop.
  std::function<void(std::uint64_t inflated, std::uint64_t packed)> check;
};

struct Gunzipped {
  std::string data;
  bool cut = false;  // more than `cap` bytes: data holds the first `cap`
};

// Inflates `packed`. Throws GzipError with the decompressor's reason ("the
// data ends too early", or zlib's own message).
Gunzipped gunzip(std::string_view packed, const GunzipOptions& options = {});

}  // namespace zelto
