// The reading decisions beside a crawl ("decisions get|put RUN") over the
// real engine host: saved whole in one rename, read back as the checks read
// them (a file that is not one JSON object, or begins with a byte-order
// mark, reads as no decisions, with a sentence), and a put that is not an
// object of decisions changes nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine_process.h"

namespace zelto::testing {
namespace {
using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* RUN = "shop.example-20261201-120000";

std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Decisions, SavedWholeAndReadBackAsTheChecksReadThem) {
  Engine engine;
  const fs::path run = engine.runs() / RUN;
  fs::create_directories(run);
  const fs::path file = run / "decisions.json";

  Answer none = engine.run({"decisions", "get", RUN});
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(json::parse(none.out),
            (json{{"run", RUN}, {"written", false}, {"decisions", json::object()}}));

  const json kept = {{"markets", {"de", "fr"}},
                     {"robots_txt", "User-agent: *\nDisallow: /cart/\n"},
                     {"other_group_key", {{"x", 1}}},
                     {"faq_review", "Geprüft am 2025-01-31"}};
  Answer put = engine.run({"decisions", "put", RUN}, json{{"decisions", kept}}.dump());
  ASSERT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(json::parse(put.out)["decisions"], kept);
  EXPECT_EQ(json::parse(file_text(file)), kept);
  EXPECT_NE(file_text(file).find("Geprüft"), std::string::npos) << "kept as UTF-8";

  struct Case {
    const char* input;
    const char* says;
  } refused[] = {
      {"[1]", "{\"decisions\": {...}}"},
      {"{\"decisions\": [1]}", "{\"decisions\": {...}}"},
      {"not json", "{\"decisions\": {...}}"},
  };
  for (const auto& c : refused) {
    Answer a = engine.run({"decisions", "put", RUN}, c.input);
    EXPECT_NE(a.status, 0) << c.input;
    EXPECT_NE(a.err.find(c.says), std::string::npos) << c.input << ": " << a.err;
    EXPECT_EQ(json::parse(file_text(file)), kept) << c.input << " changed the file";
  }

  for (const std::string& bad : {std::string("\xEF\xBB\xBF{\"markets\": [\"de\"]}"),
                                 std::string("[\"de\"]"), std::string("{broken")}) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bad;
    json got = json::parse(engine.run({"decisions", "get", RUN}).out);
    EXPECT_EQ(got["written"], true) << bad;
    EXPECT_EQ(got["decisions"], json::object()) << bad;
    EXPECT_NE(got.value("error", "").find("saving replaces it"), std::string::npos) << bad;
  }

  Answer missing = engine.run({"decisions", "get", "no.example-20261201-120000"});
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.err.find("There is no crawl"), std::string::npos) << missing.err;
  EXPECT_NE(engine.run({"decisions", "get", "../x"}).status, 0);
}

}  // namespace
}  // namespace zelto::testing
