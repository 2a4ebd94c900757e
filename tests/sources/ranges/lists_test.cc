// The stored lists: which copy is read, their networks and their status.
#include <gtest/gtest.h>

#include "../../folders/paths/scratch.h"
#include "core/errors.h"
#include "sources/ranges/ranges.h"

namespace zelto::ranges {
namespace {

using zelto::testing::EnvGuard;
using zelto::testing::ScratchDir;
using zelto::testing::write_text;

// ZELTO_RANGES_DIR is taken as it stands, while a folder from ZELTO_RUNS gets "_ranges" appended.
// The first wins when both are set.
TEST(OwnDir, TakesTheRangesSettingThenTheRunsFolder) {
  ScratchDir dir;
  EnvGuard env;
  env.set("ZELTO_RANGES_DIR", dir / "lists");
  EXPECT_EQ(own_dir(), dir / "lists");
  env.set("ZELTO_RANGES_DIR", "");  // empty counts as unset
  env.set("ZELTO_RUNS", dir / "runs");
  EXPECT_EQ(own_dir(), dir / "runs" / "_ranges");
  // With both settings empty the built-in default is left. Only its last two names, runs/_ranges,
  // are compared, because what stands before them is not fixed here.
  env.set("ZELTO_RUNS", "");
  EXPECT_EQ(own_dir().filename(), "_ranges");
  EXPECT_EQ(own_dir().parent_path().filename(), "runs");
  EXPECT_FALSE(std::filesystem::exists(dir / "runs"));  // nothing is created
}

TEST(PathOf, PrefersAnUpdatedCopyAndOtherwiseNamesTheShippedOne) {
  ScratchDir dir;
  EnvGuard env;
  env.set("ZELTO_RANGES_DIR", dir.str());
  auto [path, copy] = path_of("bing");
  EXPECT_EQ(copy, "shipped");
  EXPECT_EQ(path, shipped_dir() / "bing.json");
  // path_of chooses by presence and does not parse. A broken updated copy therefore still hides
  // the shipped one, and the failure shows up later, when nets() reads it.
  write_text(dir / "bing.json", "not even JSON");  // anything there counts
  EXPECT_EQ(path_of("bing"), std::pair(dir / "bing.json", std::string("updated")));
}

TEST(Nets, ReadsPrefixesInFileOrderFromTheUpdatedCopy) {
  ScratchDir dir;
  EnvGuard env;
  env.set("ZELTO_RANGES_DIR", dir.str());
  // An empty or null ipv4Prefix falls through to ipv6Prefix, and an IPv6 network under the
  // ipv4Prefix key is taken too. A filled ipv4Prefix wins, so "not read" is never parsed as a
  // network.
  write_text(dir / "openai-gptbot.json", R"({"creationTime": "2025-01-01", "prefixes": [
    {"ipv4Prefix": "20.15.240.64/28"},
    {"ipv4Prefix": "", "ipv6Prefix": "2001:db8::/32"},
    {"ipv4Prefix": null, "ipv6Prefix": "2001:db8:1::/48"},
    {"ipv4Prefix": "2001:db8:2::/48"},
    {"note": "neither prefix: skipped"},
    {"ipv4Prefix": "192.0.2.77/24", "ipv6Prefix": "not read"},
    {"ipv4Prefix": "20.15.240.64/28"}
  ]})");
  std::vector<std::string> got;
  for (const auto& n : nets("openai-gptbot")) got.push_back(n.text());
  EXPECT_EQ(got, (std::vector<std::string>{"20.15.240.64/28", "2001:db8::/32", "2001:db8:1::/48",
                                           "2001:db8:2::/48", "192.0.2.0/24", "20.15.240.64/28"}));
}

TEST(Nets, FailsOnAListThatCannotBeRead) {
  ScratchDir dir;
  EnvGuard env;
  env.set("ZELTO_RANGES_DIR", dir.str());
  write_text(dir / "bad-json.json", "{\"prefixes\": [");
  // An IPv4 prefix length ends at 32, so /40 cannot be parsed. One such entry fails the whole
  // list, unlike an entry without a prefix, which is skipped.
  write_text(dir / "bad-prefix.json", R"({"prefixes": [{"ipv4Prefix": "192.0.2.0/40"}]})");
  EXPECT_THROW(nets("bad-json"), ParseError);
  EXPECT_THROW(nets("bad-prefix"), ParseError);
  // A list found in neither folder is a FileError, which keeps "not there" apart from "there but
  // unreadable".
  EXPECT_THROW(nets("no-such-list-anywhere"), FileError);
  // Reading is more lenient than storing: an object without "prefixes" reads as an empty list
  // here, while normal() refuses such an answer.
  write_text(dir / "empty.json", "{}");
  EXPECT_TRUE(nets("empty").empty());
}

TEST(Status, DescribesEveryListInOrderAndMarksUnreadableCopiesMissing) {
  ScratchDir dir;
  EnvGuard env;
  env.set("ZELTO_RANGES_DIR", dir.str());
  // The setting replaces the host in the "source" text only; the path /toolbox/bingbot.json is
  // kept, as the full entry below shows.
  env.set("ZELTO_ENDPOINT_BING", "http://127.0.0.1:9");
  // The second entry holds no prefix but is still counted: status reports 2 entries, where nets()
  // would return one network.
  write_text(dir / "bing.json", R"({"creationTime": "2025-02-03T10:00:00Z",
    "prefixes": [{"ipv4Prefix": "157.55.39.0/24"}, {"other": 1}]})");
  write_text(dir / "anthropic.json", R"({"prefixes": []})");
  write_text(dir / "openai-gptbot.json", "{\"prefixes\": [");  // no fall-back to shipped
  // The byte 0xFF cannot occur in UTF-8, so this text fails as JSON although its brackets and
  // quotes are complete.
  write_text(dir / "perplexity-bot.json", "{\"creationTime\": \"\xff\"}");
  // A folder in the file's place: the path exists, yet there is no text to read.
  std::filesystem::create_directory(dir / "perplexity-user.json");

  Json lists = status();
  ASSERT_EQ(lists.size(), SOURCES.size());
  for (std::size_t i = 0; i < SOURCES.size(); ++i) EXPECT_EQ(lists[i]["list"], SOURCES[i].list);

  // Gives a null Json for an unknown name, so a misspelt list shows up as a failed comparison
  // further down.
  auto entry = [&](std::string_view name) {
    for (const auto& e : lists)
      if (e["list"] == name) return e;
    return Json();
  };
  // Comparing the whole object also catches a member added or lost, which checks of single members
  // would miss.
  EXPECT_EQ(entry("bing"), Json({{"list", "bing"},
                                 {"operator", "Microsoft"},
                                 {"source", "http://127.0.0.1:9/toolbox/bingbot.json"},
                                 {"copy", "updated"},
                                 {"dated", "February 3, 2025"},
                                 {"iso", "2025-02-03"},
                                 {"prefixes", 2}}));
  // A list without a creationTime is still a readable copy. It gets a placeholder text for people
  // and a null iso for code.
  EXPECT_EQ(entry("anthropic")["dated"], "no date in the list");
  EXPECT_TRUE(entry("anthropic")["iso"].is_null());
  EXPECT_EQ(entry("anthropic")["prefixes"], 0);
  for (const char* name : {"openai-gptbot", "perplexity-bot", "perplexity-user"}) {
    EXPECT_EQ(entry(name)["copy"], "missing") << name;
    // Four members instead of the seven of a readable list: nothing is reported about the contents
    // of a copy that could not be read.
    EXPECT_EQ(entry(name).size(), 4u) << name;
  }
  // No endpoint setting is made for this host in the test, so the public address is shown.
  EXPECT_EQ(entry("meta-as32934")["source"],
            "https://stat.ripe.net/data/announced-prefixes/data.json?resource=AS32934");
}

// What the status says of missing lists: nothing when none is, the count
// and the names when some are, and how to get them either way.
TEST(MissingNote, NamesTheMissingListsAndHowToGetThem) {
  // Builds by hand the two members these cases need, list and copy, so the wording can be tested
  // without files or settings.
  auto lists_with = [](std::vector<std::string> missing) {
    Json lists = Json::array();
    for (const auto& s : SOURCES) {
      bool gone = std::find(missing.begin(), missing.end(), s.list) != missing.end();
      lists.push_back({{"list", s.list}, {"copy", gone ? "missing" : "updated"}});
    }
    return lists;
  };
  EXPECT_EQ(missing_note(lists_with({})), "");
  const std::string how =
      "Update the lists in Technical, Logs (or run `bridge ranges update`): each is downloaded "
      "from its operator.";
  const std::string one = missing_note(lists_with({"bing"}));
  // rfind with position 0 can match only at the start of the text, which makes this a starts-with
  // test: 0 on a match, npos otherwise.
  EXPECT_EQ(one.rfind("1 of the 12 bots' address lists (bing) is not on this computer", 0), 0u)
      << one;
  std::vector<std::string> every;
  for (const auto& s : SOURCES) every.emplace_back(s.list);
  // With all twelve gone the sentence changes form: no count and no names, but "None of the 12".
  const std::string all = missing_note(lists_with(every));
  EXPECT_EQ(
      all.rfind("None of the 12 bots' address lists is on this computer (Zelto ships none)", 0), 0u)
      << all;
  for (const auto& note : {one, all}) EXPECT_TRUE(note.ends_with(how)) << note;
}

}  // namespace
}  // namespace zelto::ranges
