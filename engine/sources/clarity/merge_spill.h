// The merge of a window's days kept on disk instead of in memory. Every
// day's figures of a page go to one of PARTS files chosen by the key, in
// the order the window meets them; after the last day each file is folded
// on its own (its keys only, one merge record each) into a file of merge
// records in first-met order, and reading those files side by side by
// where each key was first met gives the window's order. Memory holds one
// part's keys at a time, a PARTS-th of the site.
//
// Each key's days are folded by the same Merger in the same order as a
// merge in memory would, so the merged records are the same to the bit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "clarity.h"

namespace zelto::clarity {

// The two maps a day record holds.
enum class Map : int { pages = 0, devices = 1 };

class MergeSpill {
 public:
  static constexpr std::size_t PARTS = 64;

  // Makes a folder of its own under the system's temporary folder.
  MergeSpill();
  ~MergeSpill();  // removes the folder
  MergeSpill(const MergeSpill&) = delete;
  MergeSpill& operator=(const MergeSpill&) = delete;

  // One day's figures of a key, in the order the window walks the days.
  void add(Map map, std::string_view key, const DayFigures& day);
  // Folds each key's days after the last add; nothing may be added after.
  void fold();
  // How many keys the map holds (after fold).
  std::size_t size(Map map) const { return size_[static_cast<int>(map)]; }
  // Each key's merge record in the order the window first met the keys.
  void each(Map map, const std::function<void(const std::string&, const Merger&)>& fn);

 private:
  struct File;
  std::filesystem::path part_path(std::size_t part, const char* kind) const;
  void fold_part(std::size_t part);

  std::filesystem::path dir_;
  std::vector<std::unique_ptr<File>> days_;  // one per part, opened when first written
  std::int64_t seq_ = 0;
  std::size_t size_[2] = {};
  bool folded_ = false;
};

}  // namespace zelto::clarity
