/*
 * Packs each page's shingle values into 32-bit words and hands back a Run that finds them again.
 * spill_to, if used, comes before the first keep and settles where words go: to a file through
 * pending_, or to memory blocks. read then unpacks from a block, or from words_at, which serves
 * words still pending, cached or on disk.
 */
#include "shingle_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/errors.h"
#include "crawl/stored_crawl/packed_set.h"

namespace zelto::checks::duplicates {

ShingleStore::ShingleStore(ShingleStore&& o) noexcept {
  *this = std::move(o);
}

ShingleStore& ShingleStore::operator=(ShingleStore&& o) noexcept {
  if (this == &o) return *this;
  // The store's own file is closed before o's descriptor replaces it; o is left with -1, so its
  // destructor closes nothing.
  close();
  blocks_ = std::move(o.blocks_);
  fd_ = std::exchange(o.fd_, -1);
  pending_ = std::move(o.pending_);
  written_ = std::exchange(o.written_, 0);
  cache_ = std::move(o.cache_);
  cache_at_ = std::exchange(o.cache_at_, 0);
  folder_ = std::move(o.folder_);
  return *this;
}

ShingleStore::~ShingleStore() {
  close();
}

void ShingleStore::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void ShingleStore::spill_to(const std::filesystem::path& folder) {
  if (fd_ >= 0 || !blocks_.empty()) return;
  // On failure fd_ stays -1, which is what sends keep and read to the memory blocks.
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) folder_ = folder;
}

ShingleStore::Run ShingleStore::keep(const std::vector<std::uint32_t>& values) {
  if (values.empty()) return {};
  // Run::n has 26 bits, so 67,108,863 values is the most it can hold.
  if (values.size() >= (1u << 26)) throw std::length_error("a page has too many shingles to keep");
  const unsigned width = packed_width(values);
  const std::size_t words = packed_words(values.size(), width);
  Run r;
  r.n = static_cast<std::uint32_t>(values.size());
  r.width = width;
  if (fd_ >= 0) {
    // Pending words count too, so the place stays right once they are flushed. Word 2^32 + 5 is
    // stored as block 1, at 5.
    const std::uint64_t at = written_ + pending_.size();
    r.block = static_cast<std::uint32_t>(at >> 32);
    r.at = static_cast<std::uint32_t>(at);
    pack(values, width, pending_);
    if (pending_.size() >= kIo) flush();
    return r;
  }
  if (blocks_.empty() || blocks_.back().size() + words > blocks_.back().capacity()) {
    blocks_.emplace_back();
    blocks_.back().reserve(std::max(kBlock, words));
  }
  auto& b = blocks_.back();
  r.block = static_cast<std::uint32_t>(blocks_.size() - 1);
  r.at = static_cast<std::uint32_t>(b.size());
  pack(values, width, b);
  return r;
}

// Every word pending goes at once, so a run is either in the file whole or
// still pending whole.
void ShingleStore::flush() const {
  const auto* bytes = reinterpret_cast<const char*>(pending_.data());
  std::size_t left = pending_.size() * sizeof(std::uint32_t);
  auto offset = static_cast<off_t>(written_ * sizeof(std::uint32_t));
  while (left > 0) {
    const ssize_t n = ::pwrite(fd_, bytes, left, offset);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so it is reported as a full disk.
    if (n <= 0) {
      throw Error("The near-duplicate check could not keep page shingles in a temporary file in " +
                  folder_.string() + " (" + std::strerror(n < 0 ? errno : ENOSPC) +
                  "); free some disk space there and run the checks again.");
    }
    bytes += n;
    offset += n;
    left -= static_cast<std::size_t>(n);
  }
  // Moved on only after the last byte is out: if a write throws, the words are still pending and
  // the next flush starts at the same offset.
  written_ += pending_.size();
  pending_.clear();
}

const std::uint32_t* ShingleStore::words_at(std::uint64_t at, std::size_t words) const {
  if (at >= written_) return pending_.data() + (at - written_);
  if (at >= cache_at_ && at + words <= cache_at_ + cache_.size()) {
    return cache_.data() + (at - cache_at_);
  }
  // Reads ahead at least 16,384 words, or the whole run when longer, so runs read in the order
  // they were kept mostly come from the cache; never past the words written.
  const std::size_t size =
      static_cast<std::size_t>(std::min<std::uint64_t>(std::max(kIo, words), written_ - at));
  cache_.resize(size);
  cache_at_ = at;
  auto* bytes = reinterpret_cast<char*>(cache_.data());
  std::size_t left = size * sizeof(std::uint32_t);
  auto offset = static_cast<off_t>(at * sizeof(std::uint32_t));
  while (left > 0) {
    const ssize_t n = ::pread(fd_, bytes, left, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // cache_at_ already names the new place, so half-read words left here would pass for a later
      // run's.
      cache_.clear();
      throw Error("The near-duplicate check could not read back the page shingles it kept in " +
                  folder_.string() + " (" +
                  (n < 0 ? std::strerror(errno) : "the file ended early") +
                  "); run the checks again.");
    }
    bytes += n;
    offset += n;
    left -= static_cast<std::size_t>(n);
  }
  return cache_.data();
}

void ShingleStore::read(const Run& r, std::vector<std::uint32_t>& out) const {
  if (r.n == 0) {
    out.clear();
    return;
  }
  if (fd_ < 0) {
    unpack(blocks_[r.block].data() + r.at, r.n, r.width, out);
    return;
  }
  const std::uint64_t at = (static_cast<std::uint64_t>(r.block) << 32) | r.at;
  unpack(words_at(at, packed_words(r.n, r.width)), r.n, r.width, out);
}

}  // namespace zelto::checks::duplicates
