/*
 * Packs a body hash into a fixed 20 bytes and gives its text back. of() chooses the form and sets
 * digest_, and text() and str() read bytes_ by that flag.
 */
#include "body_hash.h"

#include <cstring>
#include <type_traits>

#include "core/digest.h"

namespace zelto::checks {

// The stored text is copied in and out of bytes_ with memcpy.
static_assert(std::is_trivially_copyable_v<StoredText> && sizeof(StoredText) <= BodyHash::kBytes);

namespace {

// The value of a lower-case hex digit, -1 for any other character.
int digit_of(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

BodyHash BodyHash::of(std::string_view text, TextBlocks& texts) {
  BodyHash made;
  if (text.size() == 2 * kBytes) {
    made.digest_ = true;
    // Stops at the first bad digit. Forty characters with an upper-case "A" are kept as text, so
    // str() returns them unchanged.
    for (std::size_t i = 0; i < kBytes && made.digest_; ++i) {
      const int high = digit_of(text[2 * i]), low = digit_of(text[2 * i + 1]);
      made.digest_ = high >= 0 && low >= 0;
      made.bytes_[i] = static_cast<unsigned char>(high * 16 + low);
    }
  }
  if (!made.digest_) {
    const StoredText stored = texts.add(text);
    // Clears what a broken-off decoding left.
    std::memset(made.bytes_, 0, kBytes);
    std::memcpy(made.bytes_, &stored, sizeof stored);
  }
  return made;
}

StoredText BodyHash::text() const {
  StoredText stored;
  if (!digest_) std::memcpy(&stored, bytes_, sizeof stored);
  return stored;
}

std::string BodyHash::str() const {
  if (digest_) return hex(std::string_view(reinterpret_cast<const char*>(bytes_), kBytes));
  return text().str();
}

}  // namespace zelto::checks
