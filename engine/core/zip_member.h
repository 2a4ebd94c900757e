// One zip member read as a stream whose inflation can be held against the
// packed bytes read so far: a member's declared sizes are only claims, so
// the stored and deflated members (nearly all of them) are inflated here
// from their raw bytes, counted as they come; a member that gives more than
// the size it declares is refused at that byte, and its CRC is checked as
// soon as the last byte it declares is handed out (a reader that stops
// there is told too). Other methods are inflated by libzip, their packed
// size taken from the archive.
#pragma once

#include <zip.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <string>

#include "core/errors.h"

namespace zelto {

// Why a member cannot be read. what() is a phrase to go after "it":
// "is protected by a password", "is damaged (…)".
class ZipMemberError : public Error {
 public:
  enum class Why { password, damaged, lies };
  ZipMemberError(Why why, const std::string& phrase) : Error(phrase), why_(why) {}
  Why why() const { return why_; }

 private:
  Why why_;
};

class ZipMember {
 public:
  // Throws ZipMemberError.
  ZipMember(zip_t* archive, zip_uint64_t index);
  ~ZipMember();
  ZipMember(const ZipMember&) = delete;
  ZipMember& operator=(const ZipMember&) = delete;

  // Up to `size` inflated bytes; 0 at the end. Throws ZipMemberError.
  std::size_t read(char* into, std::size_t size);
  // What the member declares it inflates to.
  std::uint64_t declared() const { return declared_; }
  // Inflated bytes handed out, and packed bytes read to make them.
  std::uint64_t inflated() const { return inflated_; }
  std::uint64_t packed() const { return packed_; }

 private:
  std::size_t inflate_some(char* into, std::size_t size);
  [[noreturn]] void damaged(const std::string& why) const;
  zip_file_t* file_ = nullptr;
  enum class Mode { stored, deflated, library } mode_ = Mode::library;
  z_stream z_{};
  bool z_open_ = false;
  bool ended_ = false;
  std::array<unsigned char, 1 << 14> in_{};
  std::uint64_t declared_ = 0, packed_ = 0, inflated_ = 0, comp_size_ = 0;
  std::uint32_t crc_ = 0, want_crc_ = 0;
  bool has_crc_ = false;
};

}  // namespace zelto
