// Packing the raw bodies into the body store, reading it back, resuming.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/files.h"
#include "core/json.h"
#include "crawl/crawler/store/finish.h"
#include "finish_fixture.h"

using zelto::crawl::finish;
using zelto::crawl::pack;

namespace {

// Packs raw bodies into one file of zstd frames with a text index of digest, offset and length,
// then damages or interrupts that pair and packs again. pack does the packing and answers with
// figures; finish goes on to the ledger, the dropping of the raw table and the compaction. A
// repeated pack keeps the index lines it can use and packs the bodies that lack one, which it can
// do only while the raw table is there. Most tests end with the zstd tool reading every indexed
// frame, as a check independent of the packer's own.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto nl = text.find('\n', start);
    // Without a newline ahead, the count passed to substr is far too large and is cut at the end
    // of the text. A torn last line is therefore returned as a line, while text that ends in a
    // newline gives no empty one after it.
    out.push_back(text.substr(start, nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

}  // namespace

TEST_F(RunFolder, EveryStoredBodyReadsBackThroughTheZstdTool) {
  for (int i = 0; i < 40; ++i) add_body(body(i));
  add_body("short body");
  store->db.commit();
  auto figures = pack(*store, out);
  EXPECT_TRUE(figures.dictionary);
  EXPECT_TRUE(fs::exists(out / "dict.zst"));
  EXPECT_EQ(figures.entries, 41);
  EXPECT_EQ(figures.roundtrip_failures, 0);
  EXPECT_EQ(lines_of(zelto::read_file(out / "bodies.index")).size(), 41u);
  EXPECT_EQ(mismatches_by_zstd_tool(), 0);
}

// Bodies on both sides of the piece the store and the packer work in
// (1 MiB): every one reads back as its own bytes, checked by the store's
// own read-back and by the zstd tool.
TEST_F(RunFolder, BodiesAroundOnePieceReadBackAsThemselves) {
  constexpr std::size_t kPiece = 1u << 20;
  // The last size is three whole pieces and one of 5 bytes.
  const std::size_t sizes[] = {1, 700, kPiece - 1, kPiece, kPiece + 1, 3 * kPiece + 5};
  // Seeds from 100 stay clear of the 0 to 11 used further down, so the 6 + 12 bodies have 18
  // different digests.
  int seed = 100;
  for (std::size_t n : sizes) {
    std::string b = body(seed++, n);
    // body stops only after the word that reaches n, and its heading alone is longer than 1 byte,
    // so the text is cut to the exact size.
    b.resize(n);
    add_body(b);
  }
  for (int i = 0; i < 12; ++i) add_body(body(i));
  store->db.commit();
  auto figures = pack(*store, out);
  EXPECT_EQ(figures.entries, 18);
  EXPECT_EQ(figures.roundtrip_failures, 0);
  EXPECT_EQ(mismatches_by_zstd_tool(), 0);
}

TEST_F(RunFolder, NineLongBodiesTrainNoDictionary) {
  for (int i = 0; i < 9; ++i) add_body(body(i));
  store->db.commit();
  auto figures = pack(*store, out);
  EXPECT_FALSE(figures.dictionary);
  // A dict.zst left here would matter to the check below, which hands the file to zstd whenever it
  // exists.
  EXPECT_FALSE(fs::exists(out / "dict.zst"));
  EXPECT_EQ(mismatches_by_zstd_tool(), 0);
}

TEST_F(RunFolder, AnEmptyRawTableGivesAnEmptyStoreAndTheForcedLines) {
  testing::internal::CaptureStdout();
  finish(*store, out, "https://site.test/");
  std::string printed = testing::internal::GetCapturedStdout();
  // Position 0 makes this a prefix check, so it fixes the order of the stages as well as their
  // presence. The html line comes twice even with no bodies to count.
  EXPECT_EQ(printed.rfind(
                "@SAVE\thtml\t0\t0\n@SAVE\thtml\t0\t0\n@SAVE\tcheck\t0\t0\n@SAVE\tledger\t0\t0\n"
                "@SAVE\tcompact\t0\t0\n@SAVE\tdone\t0\t0\n",
                0),
            0u)
      << printed;
  // Both files must exist though they are empty, because file_size throws for a missing one.
  EXPECT_EQ(fs::file_size(out / "bodies.zst"), 0u);
  EXPECT_EQ(fs::file_size(out / "bodies.index"), 0u);
  EXPECT_FALSE(fs::exists(out / "dict.zst"));
  EXPECT_FALSE(fs::exists(out / "saving"));
  EXPECT_FALSE(store->db.has_table("bodies_raw"));
}

TEST_F(RunFolder, APausedCrawlIsNotCompacted) {
  // An address that was never fetched, together with the stopped setting, makes the crawl a paused
  // one. Its bodies are still packed and the raw table still dropped; only the compaction is left
  // out.
  store->add_url("https://site.test/left", "html", 1, "");
  store->setting("stopped", "stopped by the user");
  store->db.commit();
  testing::internal::CaptureStdout();
  finish(*store, out, "https://site.test/");
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.find("compact"), std::string::npos);
  EXPECT_FALSE(store->db.has_table("bodies_raw"));
}

TEST_F(RunFolder, AResumedSaveDropsTornLinesAndPacksOnlyWhatIsMissing) {
  for (int i = 0; i < 12; ++i) add_body(body(i));
  store->db.commit();
  pack(*store, out);
  auto lines = lines_of(zelto::read_file(out / "bodies.index"));
  // Tear the last line and point another past the end of bodies.zst.
  std::string index;
  // Ten of the twelve lines stay whole but get CRLF ends. The zstd check passes only if the new
  // index has lost them, since the shell would read the carriage return as part of the length.
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) index += lines[i] + "\r\n";
  index += lines[lines.size() - 2].substr(0, 45) + "\t999999999\t10\n";
  // No newline follows, as when a write was cut short.
  index += lines.back().substr(0, 50);
  zelto::write_atomic(out / "bodies.index", index);
  add_body(body(100));
  store->db.commit();
  auto figures = pack(*store, out);
  EXPECT_TRUE(figures.resumed);
  // Ten entries kept, the two spoiled ones packed again, and the new body.
  EXPECT_EQ(figures.entries, 13);
  EXPECT_EQ(figures.roundtrip_failures, 0);
  EXPECT_EQ(mismatches_by_zstd_tool(), 0);
  EXPECT_EQ(lines_of(zelto::read_file(out / "bodies.index")).size(), 13u);
}

TEST_F(RunFolder, AnIndexLineWhoseEndIsPastAnyNumberIsDroppedAndRepacked) {
  for (int i = 0; i < 3; ++i) add_body(body(i));
  store->db.commit();
  pack(*store, out);
  auto lines = lines_of(zelto::read_file(out / "bodies.index"));
  ASSERT_EQ(lines.size(), 3u);
  std::string digest = lines[1].substr(0, lines[1].find('\t'));
  // Offset and length each fit in 64 bits; their sum does not.
  zelto::write_atomic(
      out / "bodies.index",
      lines[0] + "\n" + digest + "\t9000000000000000000\t9000000000000000000\n" + lines[2] + "\n");
  auto figures = pack(*store, out);
  EXPECT_TRUE(figures.resumed);
  EXPECT_EQ(figures.entries, 3);
  EXPECT_EQ(figures.roundtrip_failures, 0);
  EXPECT_EQ(mismatches_by_zstd_tool(), 0);
  auto after = lines_of(zelto::read_file(out / "bodies.index"));
  ASSERT_EQ(after.size(), 3u);
  // The two good lines keep their order and the repacked body is appended, so its digest moves
  // from second place to last.
  EXPECT_EQ(after[2].substr(0, digest.size()), digest);
  EXPECT_EQ(after[2].find("9000000000000000000"), std::string::npos);
}

TEST_F(RunFolder, IndexTextThatIsNotUtf8StopsWithoutChangingAnything) {
  for (int i = 0; i < 3; ++i) add_body(body(i));
  store->db.commit();
  pack(*store, out);
  // The byte FF never occurs in UTF-8, so the index cannot be read as text at all. Unlike a single
  // bad line, this ends the save with an exception instead of a repack.
  zelto::write_atomic(out / "bodies.index", "\xFF\xFE bad");
  auto before = fs::file_size(out / "bodies.zst");
  try {
    finish(*store, out, "https://site.test/");
    FAIL() << "finish should have stopped";
  } catch (const zelto::crawl::StoreReadError& e) {
    EXPECT_STREQ(e.what(),
                 "the stored page bodies could not be read back (UnicodeDecodeError): the store "
                 "was left as it was");
  }
  EXPECT_EQ(fs::file_size(out / "bodies.zst"), before);
  // The raw bodies are still there, so nothing has been lost by stopping.
  EXPECT_TRUE(store->db.has_table("bodies_raw"));
}

TEST_F(RunFolder, KilledPackingResumesWithoutLosingABody) {
  const int kBodies = 30;
  for (int i = 0; i < kBodies; ++i) add_body(body(i, 6000));
  store->db.commit();
  // Each save is killed at a step of its own and the next one resumes what
  // it left: the index lines there are when the kill lands.
  struct Kill {
    const char* step;
    // Counted from zero in each child, over the steps it takes itself. The fourth child starts
    // with 10 lines, and its fifth frame comes after four new lines, so 14 are left. The last
    // child needs 16 more to reach 30.
    int nth;
    std::size_t lines;
    const char* why;
  } kills[] = {
      {"dictionary", 1, 0, "the dictionary written, no body yet"},
      {"frame", 1, 0, "a frame without its index line"},
      {"line", 10, 10, "ten whole entries"},
      {"frame", 5, 14, "resumed, four more entries and a frame without its line"},
      {"line", 16, 30, "every entry written, nothing synced or checked"},
  };
  for (const Kill& k : kills) {
    pid_t child = fork();
    if (child == 0) {
      // The child opens a store of its own because an SQLite connection must not be used across a
      // fork. It sees the bodies because they were committed before.
      zelto::crawl::Store st(out / "crawl.sqlite");
      std::freopen("/dev/null", "w", stdout);
      int seen = 0;
      zelto::crawl::pack_step() = [&](std::string_view step) {
        // The counter moves only when the step's name matches. SIGKILL cannot be caught, so no
        // destructor or flush runs and the files stay just as they were at that step.
        if (step == k.step && ++seen == k.nth) ::raise(SIGKILL);
      };
      pack(st, out);
      // Reached only if the kill never came. _exit keeps the child from running the exit handlers
      // it inherited, and the parent then fails on a status that shows no signal.
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the save ended before the kill: " << k.why;
    std::string index;
    zelto::try_read_file(out / "bodies.index", index);
    // The first two kills land before any index line is written, so 0 lines is the right answer
    // there.
    EXPECT_EQ(lines_of(index).size(), k.lines) << k.why;
  }
  // After the last kill every body has its index line, so this run adds none and still has to
  // check them all.
  auto figures = pack(*store, out);
  EXPECT_TRUE(figures.resumed);
  EXPECT_EQ(figures.entries, kBodies);
  EXPECT_EQ(figures.roundtrip_failures, 0);
  EXPECT_EQ(mismatches_by_zstd_tool(), 0);
  EXPECT_EQ(lines_of(zelto::read_file(out / "bodies.index")).size(), 30u);
}

TEST_F(RunFolder, ABodyThatDoesNotReadBackKeepsTheRawBodiesAndSkipsCompaction) {
  for (int i = 0; i < 3; ++i) add_body(body(i));
  // A row whose hash is not its body's: its packed frame never matches.
  store->db.execute("INSERT INTO bodies_raw VALUES(?,?)",
                    {zelto::sha1_hex("another body"), zelto::sql::Blob{body(7)}});
  store->db.commit();
  testing::internal::CaptureStdout();
  finish(*store, out, "https://site.test/");
  std::string printed = testing::internal::GetCapturedStdout();
  // One frame that fails its check keeps the whole raw table, the three good rows as well as the
  // bad one. The ledger is still written and records the failure.
  EXPECT_TRUE(store->db.has_table("bodies_raw"));
  EXPECT_EQ(store->db.scalar("SELECT count(*) FROM bodies_raw").as_int(), 4);
  auto ledger = zelto::Json::parse(zelto::read_file(out / "ledger.json"));
  EXPECT_EQ(ledger["roundtrip_failures"], 1);
  EXPECT_EQ(printed.find("@SAVE\tcompact"), std::string::npos) << printed;
}
