// A stored response's body hash, held for the whole audit: the crawl's
// SHA-1 (40 lower-case hex digits) as its 20 bytes, any other text as a
// stored text. str() gives back the text the crawl stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "stored_text.h"

namespace zelto::checks {

class BodyHash {
 public:
  static constexpr std::size_t kBytes = 20;

  BodyHash() = default;
  // The hash of text; a text that is not a SHA-1 in hex goes to texts.
  static BodyHash of(std::string_view text, TextBlocks& texts);

  bool empty() const { return !digest_ && text().empty(); }
  std::string str() const;
  operator std::string() const { return str(); }
  friend bool operator==(const BodyHash& a, std::string_view b) { return a.str() == b; }

 private:
  StoredText text() const;

  unsigned char bytes_[kBytes] = {};  // the digest, or a StoredText's bytes
  bool digest_ = false;
};

}  // namespace zelto::checks
