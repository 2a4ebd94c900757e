// Saves a hostile crawl once broke: bodies too large to train the
// compression dictionary on whole, and a save killed while packing, whose
// packed frames a resumed save must still count in the ledger.
#pragma once

#include <cstddef>
#include <vector>

namespace zelto::testkit {

// A save killed after `kept` of its frames reached the bodies index.
struct KilledSave {
  std::size_t kept;
  const char* what;
};
const std::vector<KilledSave>& killed_saves();

// `bodies` bodies of `size` bytes each: every dictionary sample is at most
// `each_at_most` bytes and all of them together at most `total_at_most`.
struct DictionaryBodies {
  int bodies;
  std::size_t size;
  std::size_t each_at_most;
  std::size_t total_at_most;
  const char* what;
};
const std::vector<DictionaryBodies>& dictionary_bodies();

}  // namespace zelto::testkit
