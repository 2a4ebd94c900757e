// The end of a crawl: the raw bodies are packed into the body store
// (bodies.zst, bodies.index, dict.zst), read back and checked, ledger.json
// and pages.csv are written, the raw table is dropped and the database
// compacted. It can run again on the same folder: an interrupted save is
// resumed, and a resumed crawl appends only the bodies the store lacks.
//
// Departures from the plain recipe, for safety:
//  - bodies.zst, bodies.index and the folder are synced before the raw
//    table is dropped, so a crash never leaves bodies only in a dropped table;
//  - when the read-back found a damaged frame the raw table is kept (and
//    the database not compacted): those bodies exist nowhere else;
//  - a dictionary that zstd cannot train from the samples means packing
//    without one, not a crawl that can never finish;
//  - ledger.json and pages.csv are written to a temporary file and renamed;
//  - the dictionary is trained from the head of each sample body, with a
//    cap on all samples together, and bodies are read and compressed a
//    piece at a time, so the memory of the save step does not grow with the
//    size of the bodies;
//  - a resumed save counts in the ledger's raw bytes the bodies that a
//    killed save packed but never wrote a ledger for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "store.h"

namespace zelto::crawl {

// The zstd level of stored bodies: ZELTO_ZST_LEVEL, or 9. A value that is
// not an integer throws an Error naming the variable.
int zstd_level();

// What the packing hands to the ledger.
struct PackFigures {
  bool resumed = false;
  std::int64_t entries = 0;
  std::int64_t raw_bytes = 0;
  bool dictionary = false;
  std::int64_t roundtrip_failures = 0;
};

// The existing body store could not be read; nothing was changed.
class StoreReadError : public Error {
 public:
  using Error::Error;
};

// keep_free: the bytes the compaction leaves free on each disk it writes to;
// without that room the database is left uncompacted, with a note.
void finish(Store& st, const std::filesystem::path& out, const std::string& start,
            std::int64_t keep_free = 0);

// The samples the dictionary is trained from: at most 300 bodies longer
// than 1000 bytes, each cut to its first 128 KiB, 12 MiB in all.
struct DictionarySamples {
  std::string bytes;               // the samples back to back
  std::vector<std::size_t> sizes;  // the length of each
};
DictionarySamples dictionary_samples(Store& st);

// The packing steps alone (used by finish; exposed for tests).
PackFigures pack(Store& st, const std::filesystem::path& out);

// Told of each packing step as it is done: "dictionary" once the dictionary
// is written or left out, "frame" after a body's frame is in bodies.zst,
// "line" after its index line. Empty in the program; tests stop a save at
// an exact point with it.
std::function<void(std::string_view step)>& pack_step();

}  // namespace zelto::crawl
