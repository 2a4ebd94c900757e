/*
 * Holds two fixed tables, one of interrupted saves and one of sample limits for dictionary
 * training.
 */
#include "hostile_saves.h"

namespace zelto::testkit {

const std::vector<KilledSave>& killed_saves() {
  static const std::vector<KilledSave> cases = {
      {0, "killed before its first index line"},
      {5, "killed half way"},
      {12, "killed after packing, before the ledger"},
  };
  return cases;
}

const std::vector<DictionaryBodies>& dictionary_bodies() {
  // In the last row the total is the limit that binds: 100 heads of 128 KiB would be 12.5 MiB,
  // above the 12 MiB allowed.
  static const std::vector<DictionaryBodies> cases = {
      {12, 5000, 5100, 12 * 5100, "small bodies are taken whole"},
      {12, 400 << 10, 128 << 10, 12 * (128 << 10), "a large body gives only its head"},
      {100, 130 << 10, 128 << 10, 12 << 20, "many large bodies stop at the total"},
  };
  return cases;
}

}  // namespace zelto::testkit
