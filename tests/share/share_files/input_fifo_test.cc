// A FIFO given as an input file: the share file of zelto_share look and
// install, the report of zelto_dataimport detect and of the host's word
// dataimport detect. Each refuses it at once with a sentence, where
// reading it would wait for a writer that never comes. Each engine run is
// bounded: a reader that waits is killed, and its answer is then no
// sentence.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine_process.h"

using zelto::testing::Answer;
using zelto::testing::Engine;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRefused = "is not a regular file (it is a folder, a FIFO,";

struct Case {
  const char* file;                // the FIFO's name
  std::vector<std::string> words;  // the FIFO's path goes last
};

TEST(InputFifo, EveryReaderOfAnInputFileRefusesAFifoAtOnce) {
  const Case cases[] = {
      {"crawl.zshare", {"-m", "zelto_share", "look"}},
      {"crawl.zshare", {"-m", "zelto_share", "install"}},
      {"report.csv", {"-m", "zelto_dataimport", "detect"}},
      {"report.csv", {"dataimport", "detect"}},
  };
  for (const Case& c : cases) {
    Engine engine;
    const fs::path fifo = engine.root() / c.file;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> words = c.words;
    words.push_back(fifo.string());
    SCOPED_TRACE(words[words.size() - 2]);
    const Answer a = engine.run(words);
    EXPECT_GE(a.status, 0) << "ended by itself";
    EXPECT_NE((a.err + a.out).find(kRefused), std::string::npos)
        << a.status << " " << a.out << a.err;
  }
}

}  // namespace
