// The stored response bodies of a finished crawl, by body hash (the lowercase
// hexadecimal SHA-1 of the raw body), and a read-only connection to the
// run's crawl database.
//
// A run folder's body store is bodies.zst (one Zstandard frame per body, one
// after another), bodies.index (one line per body: hash TAB offset TAB
// length) and, usually, dict.zst (the dictionary every frame was compressed
// with). A run without a store, or an imported run with empty files, simply
// has no bodies.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "body_index.h"
#include "core/errors.h"
#include "core/name_hash.h"
#include "core/sqlite.h"

struct ZSTD_DCtx_s;
struct ZSTD_DDict_s;

namespace zelto::bodies {

// A frame that cannot be decompressed (damaged, cut short, without its size,
// or larger than kMaxBodyBytes), or a read from a closed reader.
class BodyError : public zelto::Error {
 public:
  using zelto::Error::Error;
};

// Largest body a frame may decompress to; a frame claiming more is refused.
inline constexpr std::uint64_t kMaxBodyBytes = 512ull << 20;

class RawBodies {
 public:
  // Loads the index and the dictionary of the run folder `run`. Throws
  // zelto::ParseError for a malformed index line, zelto::FileError when the
  // index cannot be read or bodies.zst is missing while the index is not
  // empty, BodyError for a damaged dictionary.
  explicit RawBodies(std::string run);
  // The same reader holding only the index entries of `only`, the index
  // read line by line: for a module that reads a few bodies of a large
  // crawl.
  RawBodies(std::string run, const NameSet& only);
  ~RawBodies();
  RawBodies(const RawBodies&) = delete;
  RawBodies& operator=(const RawBodies&) = delete;

  // The stored body (raw bytes); nullopt when the store has no such hash.
  // Throws BodyError for a damaged frame (the reader stays usable) and after
  // close().
  std::optional<std::string> get(std::string_view body_hash);

  // Closes bodies.zst. A second call does nothing.
  void close();

  const std::string& run() const { return run_; }
  std::size_t size() const { return index_.size(); }

 private:
  std::string run_;
  BodyIndex index_;
  RawBodies(std::string run, const NameSet* only);
  void add_index_line(std::string_view line, std::size_t n, bool keep);
  ZSTD_DCtx_s* dctx_ = nullptr;
  ZSTD_DDict_s* ddict_ = nullptr;
  std::FILE* fh_ = nullptr;
  bool had_file_ = false;
};

// The rendered HTML the render job stored (one Zstandard frame, or the HTML
// as it is); nullopt for a damaged frame or one claiming more than `cap`
// bytes.
std::optional<std::string> rendered_html(std::string stored, std::uint64_t cap);
// The rendered HTML of `url` in the run's `rendered` table; nullopt when the
// page was not rendered or its body cannot be read.
std::optional<std::string> rendered_html(zelto::sql::Db& db, const std::string& url);

// crawl.sqlite of the run folder, opened read-only: never created, and no
// statement through it can change the database (a locked database is waited
// for up to 5 seconds). Throws zelto::sql::DbError when it cannot be opened.
zelto::sql::Db ro(const std::string& run);

}  // namespace zelto::bodies
