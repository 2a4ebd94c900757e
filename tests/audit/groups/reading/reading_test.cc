// The reading group over stored crawls: its tables, the text operations,
// the long-pages rule, and AI checks answered from recorded answer files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "audit/groups/reading/reading.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "folders/check_library/check_library.h"
#include "sources/ai_reader/ai_reader.h"
#include "stored_crawl.h"

// Runs the group returned by zelto_check_group over small crawls built on disk and compares the
// outcomes with exact counts and wording. The plain tests check the group's tables and its text
// operations directly. The ReadingRun tests store pages in a StoredCrawl, save it, choose a reader
// through ZELTO_READER, run the group on a Crawl of that folder and resolve the outcomes into
// Final values. The reader is either off or replays answer files from a folder of this process, so
// those tests need no model. Pages, answers and the variable have to be in place before the
// outcomes are resolved.
extern "C" const zelto::checks::Group* zelto_check_group();

namespace zelto::checks::reading {
namespace {

using zelto::testing::StoredCrawl;

// Opens a new Crawl on each call, so a change made to the stored files between two calls is seen
// by the second. The outcomes are resolved while the Crawl is still alive, because resolving can
// still do work and can throw. An exception leaves this helper at once, so a test that expects one
// runs the loop itself.
std::map<std::string, Final> audit(const std::filesystem::path& run) {
  Crawl c(run);
  auto out = zelto_check_group()->run(c);
  std::map<std::string, Final> finals;
  for (auto& [id, o] : out) finals[id] = resolve(o);
  return finals;
}

// Gives n words with a space after each, and an empty string for zero. Headings on the page add to
// the count the checks report: words(400) under a one-word H1 is a page of 401 words.
std::string words(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "word ";
  return s;
}

TEST(Tables, ExpectAndKinds) {
  // Stops the test here if the size is wrong, since the fixed positions 52 and 53 are indexed
  // below.
  ASSERT_EQ(EXPECT.size(), 73u);
  EXPECT_EQ(zelto_check_group()->EXPECT, EXPECT);  // the record the driver reads is complete
  EXPECT_EQ(zelto_check_group()->SEVERITY.size(), 73u);
  // The order of the rows is part of what is held fixed, so a row inserted or moved shifts these
  // positions even when the total stays right.
  EXPECT_EQ(EXPECT.front().first, "AC-043");
  EXPECT_EQ(EXPECT[52].first, "TE-051");
  EXPECT_EQ(EXPECT[53].first, "CO-001");
  EXPECT_EQ(EXPECT.back(), (std::pair<std::string, std::string>{"TE-048", "intended file"}));
  EXPECT_EQ(SEVERITY.size(), 73u);
  int ai = 0;
  // The comparison adds 1 or 0 per row. With 42 of the 53 rows marked "ai", the other 11 carry
  // another kind.
  for (const auto& [id, kind] : KIND) ai += kind == "ai";
  EXPECT_EQ(ai, 42);
  EXPECT_EQ(KIND.size(), 53u);
  // A type listed per page but absent from FEATURES fails here, with its name in the message.
  for (const auto& t : PER_PAGE_TYPES) EXPECT_TRUE(FEATURES.count(t)) << t;
  // The form is compared as text, so the order of its keys matters too. The quote is not among the
  // required keys, and several recorded answers below leave it out.
  EXPECT_EQ(
      dumps(SCHEMA),
      R"({"type": "object", "properties": {"applies": {"type": "boolean"}, "problem": {"type": "boolean"}, "why": {"type": "string"}, "quote": {"type": "string"}}, "required": ["applies", "problem", "why"]})");
}

// The phrase picks a check's row of the checklist; the catalogue keeps it
// beside the check's own title, which need not contain it.
std::map<std::string, std::string> catalogue_phrases() {
  namespace fs = std::filesystem;
  // The catalogue is read from the source tree at run time, so the test needs that tree at the
  // path it was built with.
  const fs::path families =
      fs::path(ZELTO_SOURCE_DIR) / "engine/folders/check_library/catalogue/families";
  std::map<std::string, std::string> out;
  for (const auto& f : fs::directory_iterator(families)) {
    const Json family = loads(read_file(f.path()));
    // A check without a phrase is kept with an empty one. It then fails the comparison of phrases
    // rather than looking like a check the catalogue does not have. If two families held the same
    // id, the one read later would win, and directory order is not fixed.
    for (const auto& e : family["checks"]) out[e["id"].get<std::string>()] = e.value("expect", "");
  }
  return out;
}

TEST(Tables, EveryCheckIsFiledUnderReadingWithItsPhrase) {
  const auto& lib = library::shared();
  const auto phrases = catalogue_phrases();
  int guesses = 0;
  for (const auto& [id, phrase] : EXPECT) {
    if (lib.aliases().contains(id)) continue;  // CO-003 and TE-029 are other checks' aliases
    const Json& e = lib.entry(id);
    // An assertion that stops the test, because the next line looks up a key and needs an object.
    ASSERT_TRUE(e.is_object()) << id;
    EXPECT_EQ(e["group"], "reading") << id;
    // Guards the at() below, which would throw on an id the catalogue lacks and lose the message
    // naming it.
    ASSERT_TRUE(phrases.count(id)) << id;
    EXPECT_EQ(phrases.at(id), phrase) << id;
    auto k = KIND.find(id);
    // An id without a KIND row must not be a guess. The end test comes first because k may not
    // point at a row.
    EXPECT_EQ(lib.is_guess(id), k != KIND.end() && k->second == "ai") << id;
    guesses += lib.is_guess(id);
  }
  EXPECT_EQ(guesses, 41);  // the AI checks; CO-003 is CO-035's alias
}

TEST(TextOperations, CutsAnswersAndNotes) {
  EXPECT_EQ(head("abcdef", 6), "abcdef");
  // The limit applies to the text that is kept and the mark comes on top of it: seven characters
  // cut at six give ten.
  EXPECT_EQ(head("abcdefg", 6), "abcdef ...");
  EXPECT_EQ(head("", 0), "");
  EXPECT_EQ(head("a", 0), " ...");
  EXPECT_EQ(clip(std::string(2500, 'x')).size(), 2500u);
  EXPECT_EQ(clip(std::string(2501, 'x')), std::string(2500, 'x') + " ...");
  // 2,500 signs of three bytes are 7,500 bytes and still come back whole, so the limit counts
  // characters and not bytes.
  std::string wide;
  for (int i = 0; i < 2500; ++i) wide += "\xE2\x82\xAC";  // three bytes each
  EXPECT_EQ(clip(wide), wide);
  // A plain JSON true is what counts as yes. The number 1, the text "true" and a missing key all
  // read as no.
  const Json yes = loads(R"({"applies": true, "a1": 1, "t": "true"})");
  EXPECT_TRUE(said(yes, "applies"));
  EXPECT_FALSE(said(yes, "a1"));
  EXPECT_FALSE(said(yes, "t"));
  EXPECT_FALSE(said(yes, "absent"));
  const std::string ex = "We offer FREE\nshipping on all orders";
  // Runs of white space and the case of letters are ignored in the match, so this is found in
  // "FREE\nshipping". What comes back is the answer's own lettering with its spaces squeezed, not
  // the page's.
  EXPECT_EQ(quoted(loads(R"({"quote": "  Free   shipping "})"), ex), "Free shipping");
  // One added mark is enough to break the match, and a quote that is not in the excerpt comes back
  // empty.
  EXPECT_EQ(quoted(loads(R"({"quote": "free shipping!"})"), ex), "");
  EXPECT_EQ(quoted(loads(R"({"quote": "a"})"), ex), "a");
  EXPECT_EQ(quoted(loads(R"({"quote": null})"), ex), "");
  // A quote given as a number is matched as its text.
  EXPECT_EQ(quoted(loads(R"({"quote": 2500})"), "up to 2500 words"), "2500");
  EXPECT_EQ(unread("CO-001"), "");
  // The note starts with its own "; " so that it can be added straight to the end of a needs text.
  EXPECT_EQ(unread("ON-028"),
            "; not read: backgrounds set in stylesheets are not read, only those in a style "
            "attribute");
  struct Long {
    std::string decisions;
    int want;
  };
  // Numbers and whole numbers written as text are taken, with spaces around them allowed and
  // fractions cut: 1800.9 gives 1800. Zero, null, empty text, a list and text such as "2k" or
  // "1e3" fall back to 1500. A negative number is passed through as it is.
  const Long cases[] = {{"{}", 1500},
                        {R"({"long_words": 2000})", 2000},
                        {R"({"long_words": "2000"})", 2000},
                        {R"({"long_words": " 2000 "})", 2000},
                        {R"({"long_words": 1800.9})", 1800},
                        {R"({"long_words": 0})", 1500},
                        {R"({"long_words": null})", 1500},
                        {R"({"long_words": ""})", 1500},
                        {R"({"long_words": "2k"})", 1500},
                        {R"({"long_words": "1e3"})", 1500},
                        {R"({"long_words": [1]})", 1500},
                        {R"({"long_words": -5})", -5}};
  for (const auto& k : cases) EXPECT_EQ(long_words(loads(k.decisions)), k.want) << k.decisions;
}

class ReadingRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flag is shared by the whole process, so a stop left set by an earlier test would carry
    // over into this one.
    reader::STOP.asked = false;
    // The process id keeps test processes that run at the same time out of each other's answers.
    answers = std::filesystem::temp_directory_path() /
              ("zelto-reading-answers-" + std::to_string(::getpid()));
    std::filesystem::create_directories(answers);
  }
  void TearDown() override {
    std::filesystem::remove_all(answers);
    ::unsetenv("ZELTO_READER");
  }
  // The file is named from the check's id and the page's path, as in "/a", not the full address.
  // The stream is a temporary, so the file is written and closed when the statement ends. A second
  // call for the same pair replaces the first answer.
  void answer(const std::string& cid, const std::string& path, const std::string& json) {
    std::ofstream(answers / reader::recorded_name(reader::key_of({cid, path}))) << json;
  }
  std::filesystem::path answers;
};

// Four pages get four kinds of answer: a problem on /a, no problem on /b, "applies" given as text
// on /c, and a list in place of a mapping on the home page. One finding, on /a, must come out of
// them.
TEST_F(ReadingRun, RecordedAnswersBecomeFindingsOnlyWhenTheyApplyAndShowAProblem) {
  StoredCrawl s("https://site.test/");
  s.page({.url = "https://site.test/",
          .html = "<html><body><main><h1>Home</h1><h2>x</h2><p>" + words(100) +
                  "</p></main></body></html>"});
  s.page({.url = "https://site.test/a",
          .html = "<html><body><main><h1>A</h1><p>Plain truth here. " + words(200) +
                  "</p></main></body></html>"});
  s.page({.url = "https://site.test/b",
          .html = "<html><body><main><h1>B</h1><h2>s</h2><p>" + words(300) +
                  "</p></main></body></html>"});
  s.page({.url = "https://site.test/c",
          .html = "<html><body><main><h1>C</h1><p>" + words(400) + "</p></main></body></html>"});
  s.save();
  answer(
      "CO-003", "/a",
      R"({"applies": true, "problem": true, "why": "The page says little of its own here.", "quote": "plain   TRUTH"})");
  answer("CO-003", "/b", R"({"applies": true, "problem": false, "why": "Fine."})");
  answer("CO-003", "/c", R"({"applies": "true", "problem": true, "why": "Bad."})");
  answer("CO-003", "/", R"(["not", "a", "mapping"])");
  ::setenv("ZELTO_READER", ("recorded:" + answers.string()).c_str(), 1);
  auto f = audit(s.run);
  ASSERT_EQ(f.size(), 73u);
  const Final& co3 = f.at("CO-003");
  ASSERT_EQ(co3.findings.size(), 1u);
  EXPECT_EQ(co3.findings[0].url, "https://site.test/a");
  // The page says "Plain truth" and the answer "plain   TRUTH"; the evidence shows the answer's
  // letters with single spaces.
  EXPECT_NE(co3.findings[0].evidence.find("(\"plain TRUTH\")"), std::string::npos)
      << co3.findings[0].evidence;
  // /c counts as judged although its "applies" is not a true boolean: the answer is a mapping, so
  // it was read and simply reports nothing.
  EXPECT_EQ(co3.judged, 3);
  EXPECT_EQ(co3.not_checkable, 1);  // the list answer
  EXPECT_EQ(co3.needs.substr(0, 62),
            "the AI reader (recorded answers (test)), read 3 pages (3 one o");
  EXPECT_NE(co3.needs.find("; key pages are the 5 most linked indexable pages, plus one page of "
                           "each of the first 10 page families), 1 not answered by the reader; "
                           "each from an excerpt of up to 2,500 characters"),
            std::string::npos)
      << co3.needs;
  // The long-pages rule: median of 100, 200, 300, 400 words is 300.
  const Final& co26 = f.at("CO-026");
  // Headings and the extra sentence on /a make the real counts 102, 204, 302 and 401. With an even
  // number of pages the upper of the two middle counts is the median, so /b at 302 is not above it
  // and /c is.
  ASSERT_EQ(co26.findings.size(), 1u);
  EXPECT_EQ(co26.findings[0].url, "https://site.test/c");
  EXPECT_EQ(co26.findings[0].evidence,
            "401 words, above the site's median of 302, and no subheadings (H2 to H5)");
  EXPECT_EQ(co26.needs,
            "word counts of the indexable pages (median 302); a page whose main text is mostly "
            "program text (a source listing) is not judged, and one under 200 words is not long");
}

// A Javadoc site: one source listing per class (a numbered <pre> of the
// class's file) beside package pages of a few sentences with no H2. The
// listings have no prose, so counted as pages of 0 words they would pull
// the median under every package page and make each a long one.
std::string javadoc_listing(int lines) {
  std::string pre;
  for (int i = 1; i <= lines; ++i)
    pre += "<span class=\"source-line-no\">" + std::to_string(i) + "</span><span id=\"line." +
           std::to_string(i) + "\">    int field" + std::to_string(i) + " = compute(field" +
           std::to_string(i - 1) + ", step);</span>\n";
  return "<html><head><title>Source code</title></head><body><main role=\"main\">"
         "<div class=\"source-container\"><pre>" +
         pre + "</pre></div></main></body></html>";
}

// The title and signature add four words to the prose, "Package" and "package" and the name twice,
// so a prose of 120 gives a page of 124. The name has to be a single word for that to hold.
std::string javadoc_package(const std::string& name, int prose) {
  return "<html><head><title>" + name +
         "</title></head><body><main role=\"main\">"
         "<div class=\"header\"><h1 title=\"Package\" class=\"title\">Package " +
         name +
         "</h1></div><hr><div class=\"package-signature\">package <span "
         "class=\"element-name\">" +
         name +
         "</span></div><section class=\"package-description\">"
         "<div class=\"block\">" +
         words(prose) + "</div></section></main></body></html>";
}

TEST_F(ReadingRun, SourceListingsNeitherSetTheMedianNorMakeAThinPageLong) {
  StoredCrawl s("https://site.test/");
  for (int k = 0; k < 5; ++k)
    s.page({.url = "https://site.test/src-html/Class" + std::to_string(k) + ".html",
            .html = javadoc_listing(60)});
  // With the four added words these are pages of 64, 94, 124, 184 and 404 words. The 184-word page
  // is there to lie above the median of 124 yet under the 200 words a long page needs.
  const std::vector<std::pair<std::string, int>> packages = {
      {"text", 60}, {"time", 90}, {"math", 120}, {"tuple", 180}, {"builder", 400}};
  for (const auto& [name, prose] : packages)
    s.page({.url = "https://site.test/" + name + "/package-summary.html",
            .html = javadoc_package(name, prose)});
  s.save();
  ::setenv("ZELTO_READER", "off", 1);
  // Takes a copy, because the map that audit returns is gone at the end of this statement.
  const Final co26 = audit(s.run).at("CO-026");
  // The median is of the five package pages (124 words); the 184-word page
  // above it is thin, not long.
  ASSERT_EQ(co26.findings.size(), 1u);
  EXPECT_EQ(co26.findings[0].url, "https://site.test/builder/package-summary.html");
  EXPECT_EQ(co26.findings[0].evidence,
            "404 words, above the site's median of 124, and no subheadings (H2 to H5)");
  // The five package pages are judged and the five listings are reported as not checkable, so the
  // listings are still accounted for.
  EXPECT_EQ(co26.judged, 5);
  EXPECT_EQ(co26.not_checkable, 5);
}

// A manual sectioned with h3 and h4 headings (Texinfo, DocBook) is set in
// sections without an H2; a long page with one H3, or none, is not, and
// the finding says which it lacks.
TEST_F(ReadingRun, PagesSectionedBelowH2AreSectioned) {
  StoredCrawl s("https://site.test/");
  auto page = [](const std::string& heads, int n) {
    return "<html><body><main><h1>T</h1>" + heads + "<p>" + words(n) + "</p></main></body></html>";
  };
  // Seven short pages of 101 words against six long ones keep the median at 101, the seventh of
  // thirteen counts. One short page fewer would leave the middle between the two sizes. The first
  // page of the loop is the home page.
  for (int k = 0; k < 7; ++k)
    s.page({.url = "https://site.test/" + std::string(k ? std::to_string(k) : ""),
            .html = page("", 100)});
  // One H3 and one H4 add up to two headings, which is enough; the levels need not match.
  s.page({.url = "https://site.test/h3h4", .html = page("<h3>One</h3><h4>Two</h4>", 500)});
  s.page({.url = "https://site.test/h5h5", .html = page("<h5>One</h5><h5>Two</h5>", 500)});
  s.page({.url = "https://site.test/one", .html = page("<h3>Only</h3>", 500)});
  // H6 is below the levels that count, so two of them are the same as none.
  s.page({.url = "https://site.test/h6", .html = page("<h6>a</h6><h6>b</h6>", 500)});
  // An API reference: each documented name heads its entry.
  s.page({.url = "https://site.test/api",
          .html = "<html><body><main><h1>T</h1><dl class=\"c function\"><dt class=\"sig "
                  "sig-object c\" id=f><code>int f()</code></dt><dd><p>" +
                  words(250) +
                  "</p></dd><dt class=\"sig sig-object c\" id=g><code>int g()"
                  "</code></dt><dd><p>" +
                  words(250) + "</p></dd></dl></main></body></html>"});
  // Texinfo's node page: its title an h3, its functions' definitions the
  // entries.
  s.page({.url = "https://site.test/texinfo",
          .html = "<html><body><div class=section-level-extent><h3 class=section>19.4 "
                  "Accumulation</h3><p>" +
                  words(200) +
                  "</p><dl class=def><dt id=index-accumarray><span class=category>: </span>"
                  "<span><strong>accumarray</strong> <em>(<var>subs</var>)</em></span></dt><dd>"
                  "<p>" +
                  words(300) +
                  "</p></dd></dl><dl class=def><dt id=index-accumdim><span><strong>accumdim"
                  "</strong></span></dt><dd><p>x</p></dd></dl></div></body></html>"});
  s.save();
  ::setenv("ZELTO_READER", "off", 1);
  const Final co26 = audit(s.run).at("CO-026");
  std::map<std::string, std::string> got;
  // Keyed by address, so the order of the findings does not matter. Comparing the whole map also
  // shows that the h3h4, h5h5, api and texinfo pages raise nothing.
  for (const auto& f : co26.findings) got[f.url] = f.evidence;
  const std::map<std::string, std::string> want = {
      {"https://site.test/one",
       "502 words, above the site's median of 101, and no H2 and a single H3 to H5 heading"},
      {"https://site.test/h6",
       "503 words, above the site's median of 101, and no subheadings (H2 "
       "to H5)"},
  };
  EXPECT_EQ(got, want);
}

// The loop resolves the outcomes one by one, so the first to need the shared work meets the
// failure itself and the rest must report it without throwing.
TEST_F(ReadingRun, AFailedSharedComputationIsRaisedOnceAndNeverRedone) {
  StoredCrawl s("https://site.test/");
  s.page({.url = "https://site.test/", .html = "<html><body><p>Hi</p></body></html>"});
  s.save();
  answer("CO-003", "/", "{broken");  // a broken recorded answer fails the whole computation
  ::setenv("ZELTO_READER", ("recorded:" + answers.string()).c_str(), 1);
  Crawl c(s.run);
  auto out = zelto_check_group()->run(c);
  int raised = 0;
  std::vector<Final> finals;
  for (auto& [id, o] : out) {
    try {
      finals.push_back(resolve(o));
    } catch (const std::exception&) {
      ++raised;
      // The answer is mended right after the failure. If a later check ran the shared work again
      // it would now succeed, and its needs text would no longer begin with the failure.
      answer("CO-003", "/", R"({"applies": true, "problem": false, "why": "w"})");  // now fine
    }
  }
  EXPECT_EQ(raised, 1);
  // Of the 73 outcomes one throws before it can be stored, which leaves 72.
  ASSERT_EQ(finals.size(), 72u);
  for (const auto& f : finals) {
    EXPECT_EQ(f.not_checkable, 1);
    // A search from position 0 that must match at 0 tests the start of the text; the error's own
    // wording after it is left open.
    EXPECT_EQ(f.needs.rfind("the reading checks' shared work (this check failed: ", 0), 0u)
        << f.needs;
  }
}

// Each check's outcome is handed over from the shared results rather than
// copied; asked a second time it is made again, the same.
TEST_F(ReadingRun, EachIdAskedTwiceGivesTheSameOutcome) {
  StoredCrawl s("https://site.test/");
  s.page({.url = "https://site.test/",
          .html = "<html><body><main><h1>Home</h1><p>" + words(300) + "</p></main></body></html>"});
  s.page(
      {.url = "https://site.test/about/",
       .html = "<html><body><main><h1>About</h1><p>" + words(120) + "</p></main></body></html>"});
  s.save();
  answer("CO-003", "/", R"({"applies": true, "problem": true, "why": "Thin.", "quote": "word"})");
  ::setenv("ZELTO_READER", ("recorded:" + answers.string()).c_str(), 1);
  Crawl c(s.run);
  auto out = zelto_check_group()->run(c);
  std::map<std::string, Final> first;
  for (auto& [id, o] : out) first[id] = resolve(o);
  // Resolves the very same outcome objects a second time, after the first pass has already taken
  // their results.
  for (auto& [id, o] : out) EXPECT_EQ(resolve(o), first.at(id)) << id;
  // A third run, from a new Crawl on the same folder, has to agree as well, for all ids and all
  // fields.
  EXPECT_EQ(first, audit(s.run));
}

TEST_F(ReadingRun, ASampleCrawlCannotTellWhoLinksToAnArticle) {
  StoredCrawl s("https://site.test/");
  s.page(
      {.url = "https://site.test/", .html = "<html><body><main><p>Home</p></main></body></html>"});
  s.page({.url = "https://site.test/post",
          .html = "<html><body><article><h1>Post</h1><p>Text</p></article></body></html>"});
  s.save();
  {
    // The link is put straight into the stored crawl, so this has to follow save(). The home
    // page's main text holds no such link, which is why the finding calls it a link from outside
    // the main text. The change is committed and the block left before the audit opens the crawl.
    sql::Db db(s.run / "crawl.sqlite");
    db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?,?,?,?)",
               {"https://site.test/", "https://site.test/post", "Post", ""});
    db.commit();
  }
  ::setenv("ZELTO_READER", "off", 1);
  const Final full = audit(s.run).at("TE-012B");  // a full crawl: judged
  ASSERT_EQ(full.findings.size(), 1u);
  EXPECT_EQ(full.findings[0].evidence,
            "no other page links to it from its main text (only from navigation, header or "
            "footer)");
  {
    sql::Db db(s.run / "crawl.sqlite");
    // Turns the same stored crawl into a sample, with pages and links untouched, so the different
    // result below comes from this setting alone.
    db.execute("INSERT OR REPLACE INTO settings VALUES('sample', '5')");
    db.commit();
  }
  const Final te = audit(s.run).at("TE-012B");
  // The finding is gone and both pages count as not checkable: in a sample, the page that links to
  // the article may simply not have been fetched.
  EXPECT_EQ(te, (Final{{}, 0, 2, "a full crawl"}));
}

TEST_F(ReadingRun, WithTheReaderOffAIChecksSaySo) {
  StoredCrawl s("https://site.test/");
  s.page({.url = "https://site.test/", .html = "<html><body><p>Hi</p></body></html>"});
  s.save();
  ::setenv("ZELTO_READER", "off", 1);
  auto f = audit(s.run);
  EXPECT_EQ(f.at("CO-003").needs, "an AI reader (AI review was not run on this crawl)");
  // The check's own note on what it does not read follows the reader's message instead of being
  // replaced by it.
  EXPECT_EQ(f.at("CO-039").needs,
            "an AI reader (AI review was not run on this crawl); not read: whether one thing "
            "keeps one name across the site is not compared (each page is read alone)");
  EXPECT_EQ(f.at("CO-003").not_checkable, 1);
  // The long-pages rule works from word counts, so it still judges the page with the reader off.
  EXPECT_EQ(f.at("CO-026").judged, 1);
}

}  // namespace
}  // namespace zelto::checks::reading
