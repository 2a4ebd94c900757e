// The wording functions against the same rules written with Python's re, over
// texts that stress Unicode classes, word boundaries and lazy matches.
#include <cstdio>

#include "core/files.h"
#include "library_fixture.h"

namespace zelto::library::test {
namespace {

const char* kTexts[] = {
    "the server answers 404 and got {500}",
    "Die Seite answers 301; 1 broken links, 1 very broken links, 1 links to /a",
    "ümlaut answers 404 — 1 élan links",
    "x1 links, 21 pages, 1,1 pages, a.1 pages, 1 pages.",
    "answering 3 requests; the answer to a request; the answer to request",
    "axe-core color-contrast: Text lacks contrast; runs axe-core on this Mac's disk",
    "found 1 sections and 1 URLs and 1 redirects and 1 headers",
    "Near duplicate of /a (0.93 with /b) and (1.234 with /c)",
    "page reads as thin",
    "ésta page reads as thin",
    "the local model m1 on this computer proposes: The page repeats the title (\"Best shoes\"). "
    "read 12 pages (sample)",
    "the local model m1 on this Mac proposes: ['x'] STATUS: None what is this page about",
    "claude-x with your own reader key (page excerpts sent to Anthropic) proposes: The intro\nis "
    "vague. Later text.",
    "recorded answers (test) proposes: too short",
    "  first part.   second part ",
    "e.g. more text here",
    "Version 1.2 is old\u2028and new",
    "Tab\tseparated\u00a0words? yes",
    "the AI reader (the local model m1 on this computer), read 40 pages (the most linked first)",
    "the AI reader (a (nested) reader), read 1 pages\nand more",
    "compares embeddings of 1 pages",
    "",
    " . . ",
};

TEST(WordingOracle, SameResultsAsPythonRe) {
  ScratchFolder folder;
  folder.write("library.json", R"({"checks": {"G": {"guess": true}}, "aliases": {}})");
  Library lib(folder.path());
  Json cases = Json::array();
  std::vector<std::string> mine;
  for (const char* t : kTexts) {
    cases.push_back({"one_sentence", t});
    mine.push_back(one_sentence(t));
    cases.push_back({"one_sentence", t, 12});
    mine.push_back(one_sentence(t, 12));
    cases.push_back({"ai_sentence", t, t});
    mine.push_back(ai_sentence(t, t));
    cases.push_back({"ai_sentence", t, "Prices from 10 euros"});
    mine.push_back(ai_sentence(t, "Prices from 10 euros"));
    cases.push_back({"lexicon", t});
    mine.push_back(lexicon(t));
    cases.push_back({"clean_evidence", true, t});
    mine.push_back(clean_evidence("G", std::string(t), lib).value_or("(absent)"));
    cases.push_back({"clean_evidence", false, t});
    mine.push_back(clean_evidence("P", std::string(t), lib).value_or("(absent)"));
    cases.push_back({"ai_note", t});
    mine.push_back(ai_note(t));
  }
  write_atomic(folder.path() / "cases.json", dumps(cases));
  std::string command = std::string(ZELTO_PYTHON) + " " + ZELTO_TEST_DATA +
                        "/wording_oracle.py < '" + (folder.path() / "cases.json").string() +
                        "' > '" + (folder.path() / "out.json").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  Json want = loads(read_file(folder.path() / "out.json"));
  ASSERT_EQ(want.size(), mine.size());
  for (std::size_t i = 0; i < mine.size(); ++i)
    EXPECT_EQ(mine[i], want[i].get<std::string>()) << dumps(cases[i]);
}

}  // namespace
}  // namespace zelto::library::test
