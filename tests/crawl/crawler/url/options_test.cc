// The crawl options record: filling from the command line, the stored JSON
// text, and the merge of a stored text when a crawl resumes.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "options_fixture.h"

namespace zelto::crawl {
namespace {

// The exact text opts_json() gives for an untouched record. It is compared whole, so key order and
// the blank after each colon and comma count. A key added to the stored object has to be added
// here too, or several tests below fail.
constexpr const char* kDefaults =
    R"({"include": [], "exclude": [], "max_depth": 0, "skip": [], "skip_positions": [], )"
    R"("sitemaps": [], "sitemap_fallbacks": [], "drop_params": false, "follow_nofollow": false, )"
    R"("no_discover": false, "rewrite": [], "lower": false, "max_url_len": 0, "max_query": 0, )"
    R"("max_folder": 0, "order": "pages", "sample_images": 0})";

std::vector<std::string> texts(const std::vector<Pattern>& patterns) {
  std::vector<std::string> out;
  for (const auto& p : patterns) out.push_back(p.pattern());
  return out;
}

// A first run stores its options; a resumed run fills its own command line
// and merges the stored text.
class ResumeTest : public OptionsTest {
 protected:
  // command_line() resets the globals before it parses, so the stored text has to be taken before
  // the second call. After that call it is the sole carrier of the first run's values.
  void resume(const std::vector<std::string>& first, const std::vector<std::string>& again) {
    command_line(first);
    std::string stored = opts_json();
    command_line(again);
    restore_options(stored);
  }
};

TEST_F(OptionsTest, NewCrawlStoresTheDefaultObject) {
  command_line({});
  EXPECT_EQ(opts_json(), kDefaults);
}

TEST_F(OptionsTest, SkipKeepsKnownKindsOnly) {
  // Names are split at commas and trimmed, so " pdf " counts as pdf. CSS, zip and nav drop out
  // without an error.
  command_line({"--skip", "images,CSS, pdf ,zip", "--skip-link-positions", "footer,menu,nav"});
  EXPECT_NE(opts_json().find(R"("skip": ["images", "pdf"], "skip_positions": ["footer", "menu"])"),
            std::string::npos)
      << opts_json();
  // The options line carries just two of the keys, with sample_images ahead of skip, the reverse
  // of their order in the stored object.
  EXPECT_EQ(options_line(), "@OPTS\t{\"sample_images\": 0, \"skip\": [\"images\", \"pdf\"]}");
}

TEST_F(OptionsTest, RewriteSplitsAtTheFirstArrowAndDropsBadRules) {
  // The first rule becomes pattern "a" and replacement "b=>c" once its outer blanks are trimmed.
  // "=>x" has an empty pattern and "abc" has no arrow, so neither becomes a rule.
  command_line({"--rewrite", "  a=>b=>c  ", "--rewrite", "=>x", "--rewrite", "abc"});
  ASSERT_EQ(OPTS.rewrite.size(), 1u);
  EXPECT_EQ(OPTS.rewrite[0].pattern.pattern(), "a");
  EXPECT_EQ(OPTS.rewrite[0].replacement, "b=>c");
  EXPECT_NE(opts_json().find(R"("rewrite": [["a", "b=>c"]])"), std::string::npos);
}

TEST_F(OptionsTest, BlankPatternsAreDroppedAndOthersKeepTheirSpaces) {
  // A leading space can be a meaningful part of a regular expression, so " /blog/" is kept as
  // typed and just the all-blank texts go.
  command_line({"--include", "  ", "--include", " /blog/", "--exclude", ""});
  EXPECT_EQ(texts(OPTS.include), std::vector<std::string>{" /blog/"});
  EXPECT_TRUE(OPTS.exclude.empty());
}

TEST_F(OptionsTest, SitemapsAndFallbacksKeepUsableTexts) {
  command_line({"--sitemap", " https://e.com/s.xml ", "--sitemap", "HTTP://e.com/x.xml",
                "--sitemap", "ftp://e.com/y.xml", "--sitemap-fallback", " /a.xml ",
                "--sitemap-fallback", "b.xml"});
  EXPECT_EQ(OPTS.sitemaps, std::vector<std::string>{"https://e.com/s.xml"});
  EXPECT_EQ(OPTS.sitemap_fallbacks, std::vector<std::string>{"/a.xml"});
}

TEST_F(OptionsTest, NegativeLimitsBecomeZero) {
  // This goes straight to set_options(), past the parser. Negative limits are clamped to 0, the
  // value that means no limit.
  set_options({.max_depth = -2, .max_url_len = -1, .max_query = -5, .max_folder = -9});
  EXPECT_EQ(opts_json(), kDefaults);
}

TEST_F(OptionsTest, ABadPatternStopsTheStartAndChangesNothing) {
  for (const char* option : {"--include", "--exclude", "--rewrite"}) {
    reset();
    OptionParser parser("zelto_crawl");
    declare_options(parser);
    // The valid --max-depth 5 travels with the broken pattern on purpose: if set_options() stored
    // fields before it had compiled the patterns, the 5 would show up in the JSON compared below.
    OptionArgs args = option_args(parser.parse(
        {"--max-depth", "5", option, std::string(option) == "--rewrite" ? "(=>x" : "("}));
    try {
      set_options(args);
      ADD_FAILURE() << option << " accepted a pattern that does not compile";
    } catch (const PatternError& e) {
      EXPECT_TRUE(
          std::string(e.what()).starts_with("a pattern is not a valid regular expression: "))
          << e.what();
    }
    EXPECT_EQ(opts_json(), kDefaults) << option;
  }
}

TEST_F(OptionsTest, AReplacementNamingAMissingGroupIsRefused) {
  // The pattern has one group, so \2 and the unknown name are refused when the options are set,
  // before an address is rewritten. A named group also has a number, which is why \g<name>\1
  // passes.
  EXPECT_THROW(command_line({"--rewrite", "(a)=>\\2"}), PatternError);
  EXPECT_THROW(command_line({"--rewrite", "(a)=>\\g<name>"}), PatternError);
  EXPECT_NO_THROW(command_line({"--rewrite", "(?P<name>a)=>\\g<name>\\1"}));
}

TEST_F(OptionsTest, OrderIsFixedOnlyWhenGiven) {
  command_line({});
  EXPECT_EQ(OPTS.order, "pages");
  // OPTS_FIXED tells a given order from the default one. The value alone cannot, since "pages" may
  // be either.
  EXPECT_FALSE(OPTS_FIXED.contains("order"));
  command_line({"--order", "depth"});
  EXPECT_EQ(OPTS.order, "depth");
  EXPECT_TRUE(OPTS_FIXED.contains("order"));
  EXPECT_THROW(command_line({"--order", "breadth"}), UsageError);
}

TEST_F(ResumeTest, IncludesComeBackUnlessTheNewRunGivesItsOwn) {
  resume({"--include", "/blog/"}, {});
  EXPECT_EQ(texts(OPTS.include), std::vector<std::string>{"/blog/"});
  // A list given on the new command line replaces the stored one; the two are not joined.
  resume({"--include", "/blog/"}, {"--include", "/shop/"});
  EXPECT_EQ(texts(OPTS.include), std::vector<std::string>{"/shop/"});
}

TEST_F(ResumeTest, AChangedKeyHoldsItsDefaultOverTheStoredValue) {
  // --changed names keys whose present value must win over the stored one, even when it is the
  // default. no_discover is a stored key, yet it is refused here just like the unknown "speed".
  resume({"--skip", "images,pdf", "--drop-params", "--max-depth", "3"},
         {"--changed", "skip", "--changed", "drop_params"});
  EXPECT_TRUE(OPTS.skip.empty());
  EXPECT_FALSE(OPTS.drop_params);
  EXPECT_EQ(OPTS.max_depth, 3) << "an unchanged key comes back";
  EXPECT_THROW(command_line({"--changed", "no_discover"}), UsageError);
  EXPECT_THROW(command_line({"--changed", "speed"}), UsageError);
}

TEST_F(ResumeTest, AGivenOrderHoldsEvenWhenItIsTheDefault) {
  resume({"--order", "depth"}, {"--order", "pages"});
  EXPECT_EQ(OPTS.order, "pages");
  resume({"--order", "depth"}, {});
  EXPECT_EQ(OPTS.order, "depth");
}

TEST_F(ResumeTest, AValueEqualToTheDefaultCannotOverrideAStoredOne) {
  // A 0 from the command line looks the same as an untouched limit, so the merge takes the stored
  // 3.
  resume({"--max-depth", "3"}, {"--max-depth", "0"});
  EXPECT_EQ(OPTS.max_depth, 3);
}

TEST_F(ResumeTest, NoDiscoverIsNeverRestored) {
  resume({"--no-discover"}, {});
  EXPECT_FALSE(OPTS.no_discover);
}

TEST_F(ResumeTest, LiveChoicesSurvive) {
  command_line({"--skip", "pdf"});
  // These edits go straight into OPTS, and opts_json() reads the record as it stands, so they are
  // stored along with the command line's choices.
  OPTS.sample_images = 10;
  OPTS.skip.insert("js");
  add_exclusion("/calendar/");
  std::string stored = opts_json();
  command_line({});
  restore_options(stored);
  EXPECT_EQ(OPTS.sample_images, 10);
  EXPECT_EQ(OPTS.skip, (std::set<std::string>{"js", "pdf"}));
  EXPECT_EQ(texts(OPTS.exclude), std::vector<std::string>{"/calendar/"});
}

TEST_F(OptionsTest, MembersThatCannotBeConvertedArePassedOver) {
  // Conversion succeeds or fails per member: "(" discards the whole include list, "/ok/" with it,
  // and the text "3" is not taken as a number, while exclude and max_query still apply.
  restore_options(R"({"include": ["/ok/", "("], "exclude": ["/x/"], "rewrite": [["a"]],)"
                  R"( "max_depth": "3", "unknown": 1, "max_query": 4, "skip": [1]})");
  EXPECT_TRUE(OPTS.include.empty()) << "a partly converted list is never stored";
  EXPECT_EQ(texts(OPTS.exclude), std::vector<std::string>{"/x/"});
  EXPECT_TRUE(OPTS.rewrite.empty());
  EXPECT_EQ(OPTS.max_depth, 0);
  EXPECT_EQ(OPTS.max_query, 4);
  EXPECT_TRUE(OPTS.skip.empty());
}

TEST_F(OptionsTest, UnreadableStoredTextsRestoreNothing) {
  // A value other than the default is set first, so a failed restore that cleared the record would
  // be noticed too.
  command_line({"--max-query", "2"});
  for (const char* text : {"not json", "[1, 2]", "", "{\"max_query\": "}) {
    restore_options(std::string_view(text));
    EXPECT_EQ(OPTS.max_query, 2) << text;
  }
  restore_options(std::nullopt);
  EXPECT_EQ(OPTS.max_query, 2);
}

TEST_F(OptionsTest, NonAsciiPatternsRoundTripEscaped) {
  command_line({"--include", "/caf\u00E9/\U0001F600"});
  std::string stored = opts_json();
  EXPECT_NE(stored.find(R"("include": ["/caf\u00e9/\ud83d\ude00"])"), std::string::npos) << stored;
  command_line({});
  restore_options(stored);
  EXPECT_EQ(texts(OPTS.include), std::vector<std::string>{"/caf\u00E9/\U0001F600"});
}

TEST_F(OptionsTest, BackslashesAreDoubledAndSlashesKept) {
  command_line({"--exclude", R"(\.pdf$)"});
  EXPECT_NE(opts_json().find(R"("exclude": ["\\.pdf$"])"), std::string::npos) << opts_json();
}

TEST_F(OptionsTest, ABlankLiveExclusionIsIgnoredAndABadOneRefused) {
  add_exclusion("   ");
  EXPECT_TRUE(OPTS.exclude.empty());
  // The pattern is compiled before it is added, so the throw leaves the list as it was.
  EXPECT_THROW(add_exclusion("[a"), PatternError);
  EXPECT_TRUE(OPTS.exclude.empty());
}

}  // namespace
}  // namespace zelto::crawl
