// The pickers inside the reading run: rule checks become findings on every
// HTML page, AI checks put what their pickers chose to the reader (recorded
// answers), outdated versions are read with their newest sibling.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "audit/groups/reading/pick.h"
#include "core/sqlite.h"
#include "sources/ai_reader/ai_reader.h"
#include "stored_crawl.h"

extern "C" const zelto::checks::Group* zelto_check_group();

namespace zelto::checks::reading {
namespace {

using zelto::testing::StoredCrawl;

std::map<std::string, Final> audit(const std::filesystem::path& run) {
  Crawl c(run);
  auto out = zelto_check_group()->run(c);
  std::map<std::string, Final> finals;
  for (auto& [id, o] : out) finals[id] = resolve(o);
  return finals;
}

class PickersRun : public ::testing::Test {
 protected:
  void SetUp() override {
    reader::STOP.asked = false;
    answers = std::filesystem::temp_directory_path() /
              ("zelto-pickers-answers-" + std::to_string(::getpid()));
    std::filesystem::create_directories(answers);
  }
  void TearDown() override {
    std::filesystem::remove_all(answers);
    ::unsetenv("ZELTO_READER");
  }
  void answer(const std::string& cid, const std::string& path, const std::string& json) {
    std::ofstream(answers / reader::recorded_name(reader::key_of({cid, path}))) << json;
  }
  std::filesystem::path answers;
};

TEST_F(PickersRun, RuleFindingsAndRecordedAnswers) {
  StoredCrawl s("https://site.test/");
  s.page({.url = "https://site.test/",
          .html = "<html><body><nav><a href='/'>Home</a></nav><main><h1>Home</h1><p>Hello "
                  "there.</p><img src='/a.png' alt='' width='300'></main></body></html>",
          .title = "Home"});
  s.page({.url = "https://site.test/guide-2023",
          .html = "<html><body><main><h1>Guide</h1><pre>a   b   c\nd   e   f</pre><img "
                  "src='/b.png'></main></body></html>",
          .title = "Tea Guide 2023"});
  s.page({.url = "https://site.test/guide-2025",
          .html = "<html><body><main><h1>Guide</h1><p>New.</p></main></body></html>",
          .title = "Tea Guide 2025"});
  s.page({.url = "https://site.test/hidden",
          .html = "<html><head><meta name='robots' content='noindex'></head><body><main><pre>a   "
                  "b   c\nd   e   f</pre></main></body></html>",
          .robots = "noindex"});
  s.save();
  answer(
      "ON-015", "/",
      R"({"applies": true, "problem": true, "why": "The banner carries the offer.", "quote": "Hello there."})");
  answer("TE-016B", "/guide-2023",
         R"({"applies": true, "problem": true, "why": "A newer guide exists and is not linked."})");
  ::setenv("ZELTO_READER", ("recorded:" + answers.string()).c_str(), 1);
  auto f = audit(s.run);

  // Rule rows: every HTML page, indexable or not.
  const Final& pre = f.at("AC-069");
  ASSERT_EQ(pre.findings.size(), 2u);
  EXPECT_EQ(pre.findings[0].url, "https://site.test/guide-2023");
  EXPECT_EQ(pre.findings[0].evidence, "a <pre> with text set in columns by spaces");
  EXPECT_EQ(pre.findings[1].url, "https://site.test/hidden");
  EXPECT_EQ(pre.needs, "a rule on every page (no AI)");
  const Final& aria = f.at("LI-027");
  ASSERT_EQ(aria.findings.size(), 1u);
  EXPECT_EQ(aria.findings[0].url, "https://site.test/");
  const Final& alt = f.at("TE-029");
  ASSERT_EQ(alt.findings.size(), 1u);
  EXPECT_EQ(alt.findings[0].url, "https://site.test/guide-2023");

  // AI rows: the picked page is read with the picker's excerpt.
  const Final& empty_alt = f.at("ON-015");
  ASSERT_EQ(empty_alt.findings.size(), 1u);
  EXPECT_EQ(empty_alt.findings[0].url, "https://site.test/");
  EXPECT_NE(empty_alt.findings[0].evidence.find("Hello there."), std::string::npos)
      << empty_alt.findings[0].evidence;
  EXPECT_EQ(empty_alt.judged, 1);

  // Outdated versions: the 2023 guide has a newer sibling, the 2025 one none.
  const Final& versions = f.at("TE-016B");
  ASSERT_EQ(versions.findings.size(), 1u);
  EXPECT_EQ(versions.findings[0].url, "https://site.test/guide-2023");
  EXPECT_EQ(versions.judged, 1);
  EXPECT_EQ(versions.not_checkable, 0);

  // Every row now has its picker: none answers "not available yet".
  for (const auto& spec : SPECS)
    EXPECT_EQ(f.at(spec.cid).needs.find("not available yet"), std::string::npos)
        << spec.cid << ": " << f.at(spec.cid).needs;
}

TEST_F(PickersRun, APickerThatFailsOnOnePageLeavesThatPageOut) {
  StoredCrawl s("https://site.test/");
  // A colspan that is no number stops the table-caption picker on this page.
  s.page({.url = "https://site.test/bad",
          .html = "<html><body><table><tr><th colspan='x'>T</th></tr><tr><td>a</td><td>b</td>"
                  "</tr></table><pre>a   b   c\nd   e   f</pre></body></html>"});
  s.page({.url = "https://site.test/good",
          .html = "<html><body><table><tr><th colspan='2'>T</th></tr><tr><td>a</td><td>b</td>"
                  "</tr></table></body></html>"});
  s.save();
  answer("AC-043", "/good", R"({"applies": true, "problem": true, "why": "A title row."})");
  ::setenv("ZELTO_READER", ("recorded:" + answers.string()).c_str(), 1);
  auto f = audit(s.run);
  const Final& cap = f.at("AC-043");
  ASSERT_EQ(cap.findings.size(), 1u);
  EXPECT_EQ(cap.findings[0].url, "https://site.test/good");
  EXPECT_EQ(cap.judged, 1);
  ASSERT_EQ(f.at("AC-069").findings.size(), 1u);  // the same page's other rows still run
}

// The demo's recorded answers, read through the run over the demo's own
// pages: the thin gift-card page for TE-008, the empty-alt banner for ON-015.
TEST_F(PickersRun, TheDemoAnswersFindTheThinPageAndTheBanner) {
  const std::filesystem::path site = std::filesystem::path(ZELTO_SOURCE_DIR) / "demo" / "site";
  auto html_of = [&](const std::string& rel) {
    std::ifstream in(site / rel / "index.html", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string out;
    for (std::size_t i = 0; i < text.size();) {  // the served origin stands for {{origin}}
      if (text.compare(i, 10, "{{origin}}") == 0) {
        out += "https://demo.test";
        i += 10;
      } else {
        out += text[i++];
      }
    }
    return out;
  };
  StoredCrawl s("https://demo.test/");
  s.page({.url = "https://demo.test/", .html = html_of("")});
  s.page({.url = "https://demo.test/gift-cards/", .html = html_of("gift-cards")});
  s.save();
  ::setenv("ZELTO_READER",
           ("recorded:" + (std::filesystem::path(ZELTO_SOURCE_DIR) / "demo" / "answers").string())
               .c_str(),
           1);
  auto f = audit(s.run);
  const Final& thin = f.at("TE-008");
  ASSERT_EQ(thin.findings.size(), 1u) << thin.needs;
  EXPECT_EQ(thin.findings[0].url, "https://demo.test/gift-cards/");
  EXPECT_NE(thin.findings[0].evidence.find("Gift cards from $20"), std::string::npos)
      << thin.findings[0].evidence;
  const Final& banner = f.at("ON-015");
  ASSERT_EQ(banner.findings.size(), 1u) << banner.needs;
  EXPECT_EQ(banner.findings[0].url, "https://demo.test/");
}

}  // namespace
}  // namespace zelto::checks::reading
