// The body store after a save that was killed, and the bounded samples of
// its dictionary.
#include <numeric>

#include "core/files.h"
#include "core/json.h"
#include "crawl/crawler/store/finish.h"
#include "finish_fixture.h"
#include "hostile_saves.h"

using zelto::Json;
using zelto::crawl::dictionary_samples;
using zelto::crawl::finish;
using zelto::crawl::pack;

namespace {

std::vector<std::string> index_lines(const fs::path& out) {
  std::vector<std::string> lines;
  std::string text = zelto::read_file(out / "bodies.index");
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  return lines;
}

}  // namespace

class StoreResume : public RunFolder {
 protected:
  // Adds bodies for the seeds and answers their total size.
  std::int64_t add_bodies(int first, int count) {
    std::int64_t bytes = 0;
    for (int i = first; i < first + count; ++i) {
      add_body(body(i));
      bytes += static_cast<std::int64_t>(body(i).size());
    }
    store->db.commit();
    return bytes;
  }

  // A save killed after `kept` of its frames reached the index: it packed,
  // wrote no ledger and never dropped the raw table.
  void killed_save(std::size_t kept) {
    pack(*store, out);
    auto lines = index_lines(out);
    std::string index;
    for (std::size_t i = 0; i < kept && i < lines.size(); ++i) index += lines[i] + "\n";
    zelto::write_atomic(out / "bodies.index", index);
  }

  // The crawl is resumed: the store is opened again, which recreates the
  // raw table that the finished save dropped.
  void reopen() {
    store.reset();
    store = std::make_unique<zelto::crawl::Store>(out / "crawl.sqlite");
  }

  std::int64_t ledger_raw_bytes() {
    Json ledger = zelto::loads(zelto::read_file(out / "ledger.json"));
    return ledger["bodies_raw_bytes"].get<std::int64_t>();
  }
};

TEST_F(StoreResume, RawBytesCountEveryBodyPackedByAKilledSave) {
  for (const auto& c : zelto::testkit::killed_saves()) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::int64_t bytes = add_bodies(0, 12);
    killed_save(c.kept);
    finish(*store, out, "https://site.test/");
    EXPECT_EQ(ledger_raw_bytes(), bytes);
  }
}

TEST_F(StoreResume, AResumedCrawlCountsNoBodyTwice) {
  std::int64_t first = add_bodies(0, 12);
  finish(*store, out, "https://site.test/");
  ASSERT_EQ(ledger_raw_bytes(), first);
  reopen();
  // The resumed crawl meets one body the store already holds, and its
  // save is killed once, then resumed.
  std::int64_t second = add_bodies(100, 6);
  add_body(body(3));
  store->db.commit();
  killed_save(14);
  finish(*store, out, "https://site.test/");
  EXPECT_EQ(ledger_raw_bytes(), first + second);
  EXPECT_EQ(mismatches_by_zstd_tool(), 0);
}

TEST_F(StoreResume, DictionarySamplesAreCutAndCapped) {
  for (const auto& c : zelto::testkit::dictionary_bodies()) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    for (int i = 0; i < c.bodies; ++i) add_body(body(i, c.size));
    store->db.commit();
    auto samples = dictionary_samples(*store);
    ASSERT_FALSE(samples.sizes.empty());
    EXPECT_EQ(std::accumulate(samples.sizes.begin(), samples.sizes.end(), std::size_t{0}),
              samples.bytes.size());
    EXPECT_LE(samples.bytes.size(), c.total_at_most);
    for (std::size_t n : samples.sizes) EXPECT_LE(n, c.each_at_most);
    EXPECT_EQ(samples.bytes.substr(0, 30), body(0, c.size).substr(0, 30));
  }
}
