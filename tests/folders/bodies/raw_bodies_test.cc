// The stored bodies reader against body stores made with the zstd
// command-line tool: one frame per body, with and without a trained
// dictionary, and damaged in the ways a disk or an interrupted copy does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "../paths/scratch.h"
#include "core/digest.h"
#include "core/errors.h"
#include "folders/bodies/bodies.h"

namespace zelto::bodies {
namespace {
namespace fs = std::filesystem;
using testing::ScratchDir;

// One line of bodies.index before it is written: the SHA-1 hash in hex, then where the compressed
// frame lies in bodies.zst. The length is that of the frame, not of the body it unpacks to.
struct Entry {
  std::string hash;
  std::uint64_t offset, length;
};

// Single quotes make the shell take a path with spaces or wildcards as one word. The path itself
// must hold no single quote.
std::string quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

// The function returns void because ASSERT_EQ needs that. A failed command marks the test as
// failed but leaves only this helper, so the caller still runs on.
void shell(const std::string& command) {
  ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
}

// Bodies that look like a small site's pages (so a dictionary pays off),
// plus one binary body with NUL bytes.
std::vector<std::string> sample_bodies() {
  // The order matters to the tests that pick bodies by index: 0 to 59 are pages, 60 is the binary
  // body, 61 the empty one. The fixed seed gives the same bodies on every run.
  std::vector<std::string> bodies;
  std::mt19937 rng(7);
  for (int i = 0; i < 60; ++i) {
    std::string page = "<!doctype html><html lang=\"en\"><head><title>Page " + std::to_string(i) +
                       "</title><link rel=\"stylesheet\" href=\"/site.css\"></head><body>"
                       "<nav><a href=\"/\">Home</a> <a href=\"/about\">About</a></nav><main>";
    // Between 8 and 12 paragraphs, so the pages differ in length: page 7 gets 8 + 7 % 5 = 10.
    for (int p = 0; p < 8 + i % 5; ++p) {
      page += "<p>Paragraph " + std::to_string(rng() % 1000) +
              " of a page about audits, crawls and search engines.</p>";
    }
    bodies.push_back(page + "</main><footer>Example site</footer></body></html>\n");
  }
  // Random bytes barely compress, so this frame stays about as long as its body and a small cut at
  // its end damages it without removing it.
  std::string binary(3000, '\0');
  for (char& c : binary) c = static_cast<char>(rng() & 0xff);
  bodies.push_back(binary);
  bodies.push_back("");  // an empty body is a body too
  return bodies;
}

// Writes a run folder's body store with the zstd tool; frames use the
// trained dictionary when `with_dict`.
class Store {
 public:
  // Writes each body to a numbered file, since the tool trains on and compresses files, then joins
  // the frames into one bodies.zst. Only the store's own files remain in the run folder:
  // bodies.zst, bodies.index and, with a dictionary, dict.zst.
  Store(const fs::path& run, const std::vector<std::string>& bodies, bool with_dict) : run_(run) {
    fs::path work = run / "work";
    fs::create_directories(work / "samples");
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      testing::write_text(work / "samples" / std::to_string(i), bodies[i]);
    }
    std::string dict_flag;
    if (with_dict) {
      // The wildcard stands outside the quotes, or the shell would not expand it to the sample
      // files. Training must come before the loop below, which compresses with the dictionary.
      shell("zstd -q --train " + quoted(work / "samples") + "/* --maxdict=4096 -o " +
            quoted(run / "dict.zst"));
      dict_flag = " -D " + quoted(run / "dict.zst");
    }
    std::string frames;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      fs::path out = work / (std::to_string(i) + ".zst");
      shell("zstd -q -f" + dict_flag + " " + quoted(work / "samples" / std::to_string(i)) + " -o " +
            quoted(out));
      std::string frame = testing::read_text(out);
      // The offset is the size of the frames joined so far, so the entry has to be noted before
      // the frame is appended. Frames of 300 and 250 bytes get the offsets 0 and 300. The hash is
      // that of the unpacked body.
      entries_.push_back({sha1_hex(bodies[i]), frames.size(), frame.size()});
      frames += frame;
    }
    testing::write_text(run / "bodies.zst", frames);
    write_index(entries_);
    fs::remove_all(work);
  }

  // Tests call this again with altered entries or line ends. It leaves entries_ alone, so
  // entries() still tells the true layout of bodies.zst.
  void write_index(const std::vector<Entry>& entries, const std::string& eol = "\n") {
    std::string text;
    for (const Entry& e : entries) {
      text += e.hash + "\t" + std::to_string(e.offset) + "\t" + std::to_string(e.length) + eol;
    }
    testing::write_text(run_ / "bodies.index", text);
  }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  fs::path run_;
  std::vector<Entry> entries_;
};

// The parameter says whether the store is compressed with a trained dictionary. Each test gets a
// folder of its own, so it may damage the files freely.
class RawBodiesTest : public ::testing::TestWithParam<bool> {
 protected:
  std::vector<std::string> bodies_ = sample_bodies();
  ScratchDir dir_;
};

TEST_P(RawBodiesTest, EveryBodyComesBackByItsHash) {
  Store store(dir_.path(), bodies_, GetParam());
  EXPECT_EQ(fs::exists(dir_ / "dict.zst"), GetParam());
  RawBodies reader(dir_.str());
  // The size counts distinct hashes. The 62 sample bodies all differ, so it equals their number,
  // the empty body included.
  EXPECT_EQ(reader.size(), bodies_.size());
  for (const std::string& body : bodies_) {
    auto got = reader.get(sha1_hex(body));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, body);
  }
  // Reading again (nothing cached, the file position moves back and forth).
  EXPECT_EQ(reader.get(sha1_hex(bodies_[3])), bodies_[3]);
  EXPECT_EQ(reader.get(sha1_hex("not stored")), std::nullopt);
  EXPECT_EQ(reader.get(""), std::nullopt);
  // A second close must do no harm. Afterwards a stored hash throws, because its frame can no
  // longer be read, while an unknown hash still gives nullopt: the index alone answers that.
  reader.close();
  reader.close();
  EXPECT_THROW(reader.get(sha1_hex(bodies_[0])), BodyError);
  EXPECT_EQ(reader.get(sha1_hex("not stored")), std::nullopt);
}

TEST_P(RawBodiesTest, ADamagedFrameFailsAndTheReaderGoesOn) {
  Store store(dir_.path(), bodies_, GetParam());
  auto entries = store.entries();
  // Seven bytes less leave the frame without its end. The shift by one below skips the first byte
  // of the magic number, so no frame is recognised there. The body read last shows that neither
  // failure spoils the reader for intact frames.
  entries[1].length -= 7;  // cut short
  entries[2].offset += 1;  // not the start of a frame
  store.write_index(entries);
  RawBodies reader(dir_.str());
  EXPECT_THROW(reader.get(entries[1].hash), BodyError);
  EXPECT_THROW(reader.get(entries[2].hash), BodyError);
  EXPECT_EQ(reader.get(entries[0].hash), bodies_[0]);
}

TEST_P(RawBodiesTest, AStoreCutOffAtTheEndFailsOnlyForTheLastFrame) {
  Store store(dir_.path(), bodies_, GetParam());
  // The empty body's frame comes last and is shorter than 20 bytes, so the cut also reaches into
  // the binary body's frame before it. That is why the entry checked below is the last but one.
  // The index stays whole, and the reader must still open.
  fs::resize_file(dir_ / "bodies.zst", fs::file_size(dir_ / "bodies.zst") - 20);
  RawBodies reader(dir_.str());
  const Entry& last = store.entries()[bodies_.size() - 2];  // the binary body
  EXPECT_THROW(reader.get(last.hash), BodyError);
  EXPECT_EQ(reader.get(store.entries()[5].hash), bodies_[5]);
}

// The suffix lets a failure name its variant, as in
// Dictionary/RawBodiesTest.EveryBodyComesBackByItsHash/With.
INSTANTIATE_TEST_SUITE_P(Dictionary, RawBodiesTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "With" : "Without"; });

// Each test starts from an intact store made with a dictionary, which the dictionary tests below
// rely on. The store is optional because it can only be built once dir_ exists and has no default
// constructor.
class IndexFile : public ::testing::Test {
 protected:
  void SetUp() override { store_.emplace(dir_.path(), bodies_, true); }
  std::vector<std::string> bodies_ = sample_bodies();
  ScratchDir dir_;
  std::optional<Store> store_;
};

TEST_F(IndexFile, CarriageReturnsEndLinesToo) {
  for (const char* eol : {"\r\n", "\r"}) {
    store_->write_index(store_->entries(), eol);
    RawBodies reader(dir_.str());
    // For "\r" the second character is the terminating NUL, hence false, so the message says CR.
    EXPECT_EQ(reader.size(), bodies_.size()) << "line end " << (eol[1] ? "CRLF" : "CR");
    EXPECT_EQ(reader.get(sha1_hex(bodies_[4])), bodies_[4]);
  }
}

// The reader of a few bodies holds only their index entries, reads the same
// line ends and refuses the same malformed lines.
TEST_F(IndexFile, AReaderOfSomeBodiesHoldsOnlyTheirEntries) {
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    store_->write_index(store_->entries(), eol);
    // Three hashes are asked for, but "absent" has no line in the index, so two entries are held.
    // A body that is stored but was not asked for is then reported as missing.
    RawBodies reader(dir_.str(), {sha1_hex(bodies_[2]), sha1_hex(bodies_[4]), "absent"});
    EXPECT_EQ(reader.size(), 2u) << "line end " << (eol[0] == '\n' ? "LF" : eol[1] ? "CRLF" : "CR");
    EXPECT_EQ(reader.get(sha1_hex(bodies_[4])), bodies_[4]);
    EXPECT_EQ(reader.get(sha1_hex(bodies_[0])), std::nullopt);
  }
  // The malformed line belongs to a hash that was not asked for. It must still be refused, so
  // filtering may not skip the check of a line.
  testing::write_text(dir_ / "bodies.index", store_->entries()[0].hash + "\t0\n");
  EXPECT_THROW(RawBodies reader(dir_.str(), {"x"}), ParseError) << "two fields";
}

// The added line gives the first hash the place of the second body's frame. Getting that body back
// proves that the later line was used, and that the reader hands out what the frame holds without
// comparing it with the hash.
TEST_F(IndexFile, ALaterLineForTheSameHashWins) {
  auto entries = store_->entries();
  Entry again = entries[0];
  again.offset = entries[1].offset;
  again.length = entries[1].length;
  entries.push_back(again);
  store_->write_index(entries);
  RawBodies reader(dir_.str());
  EXPECT_EQ(reader.get(entries[0].hash), bodies_[1]);
}

TEST_F(IndexFile, MalformedLinesStopTheConstruction) {
  const Entry& e = store_->entries()[0];
  std::string good = e.hash + "\t" + std::to_string(e.offset) + "\t" + std::to_string(e.length);
  const char* why[] = {"blank line",          "two fields",      "four fields",
                       "offset not a number", "negative length", "not UTF-8"};
  // The order must match the names in why, as both are read with the same index. The byte 0xFF can
  // occur nowhere in UTF-8.
  std::string bad[] = {
      good + "\n\n" + good + "\n", e.hash + "\t0\n",     good + "\tx\n",
      e.hash + "\tzero\t5\n",      e.hash + "\t0\t-5\n", e.hash + "\xFF\t0\t5\n",
  };
  for (int i = 0; i < 6; ++i) {
    testing::write_text(dir_ / "bodies.index", bad[i]);
    EXPECT_THROW(RawBodies reader(dir_.str()), ParseError) << why[i];
  }
}

// The frame file is required as soon as the index holds an entry, and its absence shows at
// construction. With an empty index it may be missing, as RawBodiesEmpty checks.
TEST_F(IndexFile, MissingFrameFileWithEntriesFails) {
  fs::remove(dir_ / "bodies.zst");
  EXPECT_THROW(RawBodies reader(dir_.str()), FileError);
}

TEST_F(IndexFile, DamagedDictionaryFails) {
  std::string dict = testing::read_text(dir_ / "dict.zst");
  testing::write_text(dir_ / "dict.zst", dict.substr(0, 40));  // the magic number, then cut
  // Construction and the first read stand in one block, so the error may come from either.
  EXPECT_THROW(
      {
        RawBodies reader(dir_.str());
        reader.get(sha1_hex(bodies_[0]));
      },
      BodyError);
}

// A missing dictionary is no error at construction, since a store may have been made without one.
// It shows only when a frame that needs it is read.
TEST_F(IndexFile, FramesNeedTheirDictionary) {
  fs::remove(dir_ / "dict.zst");
  RawBodies reader(dir_.str());
  EXPECT_THROW(reader.get(sha1_hex(bodies_[0])), BodyError);
}

TEST(RawBodiesEmpty, NoStoreMeansNoBodies) {
  ScratchDir dir;
  const char* why[] = {"a run folder that does not exist", "a run folder without a store",
                       "an imported crawl: empty index, empty frame file",
                       "an empty index without a frame file"};
  fs::path runs[] = {dir / "missing", dir / "bare", dir / "imported", dir / "index-only"};
  fs::create_directories(runs[1]);
  testing::write_text(runs[2] / "bodies.index", "");
  testing::write_text(runs[2] / "bodies.zst", "");
  testing::write_text(runs[3] / "bodies.index", "");
  // The first folder is never created. In all four cases the index is empty, so a lookup gives
  // nullopt even after closing and never needs the frame file.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(why[i]);
    RawBodies reader(runs[i].string());
    EXPECT_EQ(reader.size(), 0u);
    EXPECT_EQ(reader.get(sha1_hex("x")), std::nullopt);
    reader.close();
    reader.close();
    EXPECT_EQ(reader.get(sha1_hex("x")), std::nullopt);
  }
}

TEST(RawBodiesLimits, FramesWithoutOrWithAHugeSizeAreRefused) {
  ScratchDir dir;
  testing::write_text(dir / "body", "streamed without a known size\n");
  // From a pipe the tool cannot know the size, so the frame header lacks it.
  shell("cat " + quoted(dir / "body") + " | zstd -q -c > " + quoted(dir / "streamed.zst"));
  std::string streamed = testing::read_text(dir / "streamed.zst");
  // A frame header claiming 1 TiB: magic, descriptor (8-byte size, single
  // segment), the size, then nothing.
  std::string huge("\x28\xB5\x2F\xFD\xE0", 5);
  for (int i = 0; i < 8; ++i) huge += static_cast<char>(i == 5 ? 1 : 0);  // 1 << 40
  // The second frame starts where the first ends, so its offset is the first one's size. Its index
  // length runs far past the 13 bytes that are there.
  testing::write_text(dir / "bodies.zst", streamed + huge);
  testing::write_text(dir / "bodies.index", "aaaa\t0\t" + std::to_string(streamed.size()) +
                                                "\nbbbb\t" + std::to_string(streamed.size()) +
                                                "\t999999999999\n");
  RawBodies reader(dir.str());
  EXPECT_THROW(reader.get("aaaa"), BodyError);
  EXPECT_THROW(reader.get("bbbb"), BodyError);
}

TEST(ReadOnlyDatabase, OpensWithoutCreatingOrWriting) {
  ScratchDir dir;
  // In the second name ?, # and % have a meaning in a URI, so it would lead to another file if the
  // path went into a database URI unescaped.
  for (const char* name : {"plain", "odd ?#% name"}) {
    SCOPED_TRACE(name);
    fs::path run = dir / name;
    fs::create_directories(run);
    // This has to run before the database is made below: a missing file must be an error and must
    // not be created by the attempt.
    EXPECT_ANY_THROW(ro(run.string()));
    EXPECT_FALSE(fs::exists(run / "crawl.sqlite")) << "a reader must not create the database";
    {
      // The block closes the writing connection before the reader opens the file.
      sql::Db db(run / "crawl.sqlite");
      db.script(
          "CREATE TABLE responses (url TEXT, body_hash TEXT);"
          "INSERT INTO responses VALUES ('https://example.com/', 'abc');");
    }
    sql::Db db = ro(run.string());
    EXPECT_EQ(db.scalar("SELECT body_hash FROM responses").as_text(), "abc");
    EXPECT_ANY_THROW(db.execute("INSERT INTO responses VALUES ('x', 'y')"));
  }
}

}  // namespace
}  // namespace zelto::bodies
