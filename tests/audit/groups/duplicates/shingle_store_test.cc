// The pages' smallest shingles read back as they were kept, whether the
// store holds them in an unnamed file of a folder or in memory, whatever
// order they are read in and however many pages came between.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "audit/groups/duplicates/shingle_store.h"

namespace zelto::checks::duplicates {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "shingle-store-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

// Sorted distinct values: n of them, a gap apart at most (0: consecutive).
std::vector<std::uint32_t> values(std::size_t n, std::uint32_t gap, std::mt19937& rng) {
  std::vector<std::uint32_t> out;
  std::uint32_t v = rng() % 1000;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(v);
    v += 1 + (gap ? rng() % gap : 0);
  }
  return out;
}

TEST(ShingleStore, ReadsBackEveryRunInFileOrInMemory) {
  struct Case {
    const char* name;
    bool spill;
    std::size_t pages;  // enough pages for several blocks written and read
    std::size_t most;   // values on a page at most (all of them on a few pages)
    std::uint32_t gap;
  };
  const Case cases[] = {
      {"file, a few pages", true, 5, 64, 1u << 24},
      {"file, many pages", true, 4000, 64, 1u << 26},
      {"file, consecutive values", true, 300, 64, 0},
      {"file, a run longer than a block", true, 3, 60000, 1u << 12},
      {"memory, many pages", false, 4000, 64, 1u << 26},
      {"memory, a run longer than a block", false, 3, 1200000, 1u << 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::mt19937 rng(7);
    ShingleStore store;
    if (c.spill) store.spill_to(dir.path);
    EXPECT_EQ(store.spilled(), c.spill);
    std::vector<std::vector<std::uint32_t>> kept;
    std::vector<ShingleStore::Run> runs;
    for (std::size_t p = 0; p < c.pages; ++p) {
      // Every seventh page has no shingles.
      kept.push_back(p % 7 == 3 ? std::vector<std::uint32_t>{}
                                : values(c.pages <= 5 ? c.most : 1 + rng() % c.most, c.gap, rng));
      runs.push_back(store.keep(kept.back()));
    }
    // The folder shows no file: the store's has no name.
    EXPECT_TRUE(fs::is_empty(dir.path));
    std::vector<std::uint32_t> got = {99};
    for (std::size_t p = 0; p < c.pages; ++p) {
      store.read(runs[p], got);
      ASSERT_EQ(got, kept[p]) << "page " << p << " in order";
    }
    for (std::size_t k = 0; k < c.pages; ++k) {
      const std::size_t p = (k * 7919) % c.pages;
      store.read(runs[p], got);
      ASSERT_EQ(got, kept[p]) << "page " << p << " out of order";
    }
    // Moved, the store reads the same.
    ShingleStore moved = std::move(store);
    moved.read(runs.back(), got);
    EXPECT_EQ(got, kept.back());
  }
}

TEST(ShingleStore, AFolderThatCannotHoldTheFileKeepsThemInMemory) {
  TempDir dir;
  ShingleStore store;
  store.spill_to(dir.path / "missing");
  EXPECT_FALSE(store.spilled());
  const std::vector<std::uint32_t> v = {3, 9, 4000000};
  const auto run = store.keep(v);
  std::vector<std::uint32_t> got;
  store.read(run, got);
  EXPECT_EQ(got, v);
}

}  // namespace
}  // namespace zelto::checks::duplicates
