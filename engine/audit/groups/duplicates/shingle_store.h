// Every page's smallest shingles, packed (packed_set.h) one run after
// another, from the page pass to the near-duplicate check. Kept in an
// unnamed file in a folder given (the crawl's own: gone when closed, never
// seen by anyone), written a block at a time and read back through a block
// of its own, so the audit holds no page's shingles while the site stages
// before the check run; where no such file can be made, in memory, in
// large blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace zelto::checks::duplicates {

class ShingleStore {
 public:
  // Where one page's run is: its first word and its size.
  struct Run {
    std::uint32_t block = 0, at = 0;
    std::uint32_t n : 26 = 0;
    std::uint32_t width : 6 = 0;
  };

  ShingleStore() = default;
  ShingleStore(const ShingleStore&) = delete;
  ShingleStore& operator=(const ShingleStore&) = delete;
  ShingleStore(ShingleStore&& o) noexcept;
  ShingleStore& operator=(ShingleStore&& o) noexcept;
  ~ShingleStore();

  // Keeps what is kept from now on in an unnamed file in folder; stays in
  // memory when the folder cannot hold one. Before the first keep() only.
  void spill_to(const std::filesystem::path& folder);
  bool spilled() const { return fd_ >= 0; }
  // values sorted and distinct.
  Run keep(const std::vector<std::uint32_t>& values);
  // The values of r into out (replacing what it held).
  void read(const Run& r, std::vector<std::uint32_t>& out) const;

 private:
  static constexpr std::size_t kBlock = 1 << 18;  // words of a block in memory
  static constexpr std::size_t kIo = 1 << 14;     // words written or read at once
  void flush() const;
  void close();
  const std::uint32_t* words_at(std::uint64_t at, std::size_t words) const;

  // In memory: a run never spans two blocks; a run longer than a block
  // has its own.
  std::vector<std::vector<std::uint32_t>> blocks_;
  // In the file: a run is at word (block << 32 | at).
  int fd_ = -1;
  mutable std::vector<std::uint32_t> pending_;  // words not yet written
  mutable std::uint64_t written_ = 0;           // words in the file
  mutable std::vector<std::uint32_t> cache_;    // words read from cache_at_ on
  mutable std::uint64_t cache_at_ = 0;
  std::filesystem::path folder_;
};

}  // namespace zelto::checks::duplicates
