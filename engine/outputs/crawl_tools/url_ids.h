// The URLs of a crawl numbered 0..N-1 in the order added, each held once.
// Each URL is a record in large blocks that never move: its number, its
// length and its text together. The table of records by hash keeps part
// of the hash with each record's place, so a look-up reads one slot and
// one record, and compares texts only where the hashes agree. About 32
// bytes a URL besides its text, where a map of strings takes several times
// that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zelto::crawltools {

class UrlIds {
 public:
  static constexpr std::uint32_t npos = UINT32_MAX;

  // The number of url: the one it already has, else the next one.
  std::uint32_t add(std::string_view url);
  // The number of url, npos when it was never added.
  std::uint32_t find(std::string_view url) const;
  // find() of n URLs at once into out: their slots and records are
  // fetched from memory together rather than one after another.
  void find_many(const std::string_view* urls, std::size_t n, std::uint32_t* out) const;
  std::string_view at(std::uint32_t id) const { return text_of(places_[id]); }
  std::size_t size() const { return places_.size(); }

 private:
  // Blocks of 2^kBlockBits 8-byte units (a longer record has a block of
  // its own); a place is block << kBlockBits | unit.
  static constexpr unsigned kBlockBits = 17;
  static constexpr std::size_t kBlockUnits = std::size_t{1} << kBlockBits;

  const char* record_at(std::uint32_t place) const {
    return reinterpret_cast<const char*>(blocks_[place >> kBlockBits].get() +
                                         (place & (kBlockUnits - 1)));
  }
  std::uint32_t id_at(std::uint32_t place) const;
  std::string_view text_of(std::uint32_t place) const;
  // The slot holding url, or the empty one where it would go.
  std::size_t slot_of(std::string_view url, std::uint64_t hash) const;
  void grow();
  std::uint32_t keep(std::uint32_t id, std::string_view url);

  std::vector<std::uint32_t> places_;  // by number
  // The hash's upper half above the record's place + 1; 0 for an empty slot.
  std::vector<std::uint64_t> slots_;
  std::vector<std::unique_ptr<std::uint64_t[]>> blocks_;
  std::size_t used_ = kBlockUnits;  // units of the last block; full when there is none
};

}  // namespace zelto::crawltools
