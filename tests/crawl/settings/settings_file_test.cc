// The settings file: reading, writing, and the settings one crawl uses.
#include <gtest/gtest.h>

#include <fstream>

#include "core/errors.h"
#include "core/files.h"
#include "crawl/settings/settings.h"
#include "temp_folder.h"

namespace zelto::settings {
namespace {

using testing::TempFolder;

// Each test that touches the disk makes its own TempFolder, plants raw text with write_text or
// stores a document through save, update or store_put, and then reads it back with load,
// for_property or the raw file text. Many results are compared as dumps text, so the order of
// members and the int or float form of a number count as well as the values. Tests of a refused
// save or update keep the file's text from before the call and expect the same text afterwards.
// The for_property tests need no folder, because that function works on a document already in
// memory.
void write_text(const fs::path& file, const std::string& text) {
  // An ofstream makes no folders, so the parent has to exist before the file is opened.
  fs::create_directories(file.parent_path());
  // The stream is a temporary, closed at the end of this statement, so the text is on its way to
  // the file before load opens it. Binary mode writes the bytes as given, including the lone 0xff
  // of one case below.
  std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives entries in no fixed order, so the names are sorted to be comparable
  // with a literal list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Load, NoFileGivesTheEmptyDocumentAndCreatesNothing) {
  TempFolder tmp;
  // Two missing levels: checking for "not" alone shows that neither was created.
  fs::path data = tmp.path() / "not" / "there";
  EXPECT_EQ(dumps(load(data)),
            R"({"version": 1, "exclude": [], "defaults": {}, "properties": {}})");
  EXPECT_FALSE(fs::exists(tmp.path() / "not"));
  EXPECT_EQ(path(data), data / "crawl-settings.json");
}

TEST(Load, EmptyGivesNewContainersEachTime) {
  Json a = empty();
  a["exclude"].push_back("x");
  // If empty() handed out shared containers, the "x" pushed into a would show up here.
  EXPECT_EQ(empty()["exclude"], Json::array());
}

TEST(Load, RefusesFilesThatAreNotADocument) {
  TempFolder tmp;
  const fs::path file = path(tmp.path());
  struct Case {
    std::string text;
    std::string message;  // exact, or empty when only a failure is expected
  };
  // The first two texts are valid JSON with the wrong top value and have a fixed message. The
  // others fail in parsing (empty text, a broken list), in shape (properties as null or a list,
  // checks as text or a list), or in encoding, since the byte 0xff never occurs in UTF-8.
  const std::vector<Case> cases = {
      {"[1, 2]", file.string() + " is not a JSON object"},
      {"\"text\"", file.string() + " is not a JSON object"},
      {"", ""},
      {"{\"exclude\": [}", ""},
      {"{\"properties\": null}", ""},
      {"{\"properties\": []}", ""},
      {"{\"properties\": {\"a.com\": {\"checks\": \"x\"}}}", ""},
      {"{\"defaults\": {\"checks\": [1]}}", ""},
      {"{\"exclude\": [\"\xff\"]}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write_text(file, c.text);
    try {
      load(tmp.path());
      // ADD_FAILURE records the fault and goes on, so one accepted text does not hide the cases
      // after it.
      ADD_FAILURE() << "load accepted the file";
    } catch (const Error& e) {
      if (!c.message.empty()) {
        EXPECT_EQ(e.what(), c.message);
      }
    }
  }
}

TEST(Load, KeepsTheFourMembersOnly) {
  TempFolder tmp;
  write_text(
      path(tmp.path()),
      R"({"notes": "hi", "properties": {"a.com": {"rps": 2}}, "version": 7, "exclude": ["x"]})");
  // Unknown "notes" is dropped, version 7 is answered as 1, the absent defaults become an empty
  // object, and the members come out in the fixed order whatever their order in the file.
  EXPECT_EQ(
      dumps(load(tmp.path())),
      R"({"version": 1, "exclude": ["x"], "defaults": {}, "properties": {"a.com": {"rps": 2}}})");
}

// Only the exact value "Must fix" inside a level object becomes "Must Fix". The same text in the
// off list stays, "must fix" in lower case stays, and so does a level that is plain text. A
// property that is no object, like b.com, passes through load unchanged, although validate reports
// it.
TEST(Load, RewritesTheOlderLevelSpelling) {
  TempFolder tmp;
  write_text(path(tmp.path()), R"({
    "defaults": {"checks": {"off": ["Must fix"], "level": {"A": "Must fix", "B": "Review"}}},
    "properties": {
      "a.com": {"checks": {"level": {"C": "must fix", "D": "Must Fix", "E": "Must fix"}}},
      "b.com": "a text",
      "c.com": {"checks": {}},
      "d.com": {"checks": {"level": "Must fix"}}
    }})");
  Json d = load(tmp.path());
  EXPECT_EQ(dumps(d["defaults"]["checks"]),
            R"({"off": ["Must fix"], "level": {"A": "Must Fix", "B": "Review"}})");
  EXPECT_EQ(dumps(d["properties"]["a.com"]["checks"]["level"]),
            R"({"C": "must fix", "D": "Must Fix", "E": "Must Fix"})");
  EXPECT_EQ(d["properties"]["b.com"], "a text");
  EXPECT_EQ(d["properties"]["d.com"]["checks"]["level"], "Must fix");
}

// The window once wrote a site with a port under its folder key, the
// settings command and the assistant under its address: one property
// each, read as one, the entry written later winning a setting both hold.
TEST(Load, MergesTheSpellingsOfOneSite) {
  TempFolder tmp;
  write_text(path(tmp.path()), R"({"properties": {
      "127.0.0.1_45939": {"color": "#9C90FF", "rps": 1},
      "b.com": {"rps": 2},
      "127.0.0.1:45939": {"rps": 3, "own_site": true},
      "WWW.B.com": {"code": "BC"},
      "127.0.0.1": {"rps": 0.5},
      "127.0.0.1:40737": {"rps": 2.5}}})");
  Json d = load(tmp.path());
  EXPECT_EQ(dumps(d["properties"]),
            R"({"127.0.0.1:45939": {"color": "#9C90FF", "rps": 3, "own_site": true}, )"
            R"("b.com": {"rps": 2, "code": "BC"}, "127.0.0.1": {"rps": 0.5}, )"
            R"("127.0.0.1:40737": {"rps": 2.5}})");
  // Any spelling finds the one property; other ports are other sites.
  for (const char* host : {"127.0.0.1_45939", "127.0.0.1:45939", "http://127.0.0.1:45939/x"})
    EXPECT_EQ(for_property(d, host).value("color", ""), "#9C90FF") << host;
  // The rates 0.5 and 2.5 differ from the merged site's 3, so a lookup that ignored the port would
  // be seen.
  EXPECT_EQ(for_property(d, "127.0.0.1")["rps"], 0.5);
  EXPECT_EQ(for_property(d, "127.0.0.1_40737")["rps"], 2.5);
  // A change under the key spelling is stored once, under the address.
  store_put(tmp.path(), R"({"property": "127.0.0.1_45939", "set": {"code": "LO"}})");
  // The file is parsed with loads because load merges spellings itself and would hide an
  // underscore key left on disk.
  Json saved = loads(read_file(path(tmp.path())));
  EXPECT_FALSE(saved["properties"].contains("127.0.0.1_45939"));
  EXPECT_EQ(dumps(saved["properties"]["127.0.0.1:45939"]),
            R"({"color": "#9C90FF", "rps": 3, "own_site": true, "code": "LO"})");
}

TEST(Save, WritesTheFileFormat) {
  TempFolder tmp;
  save(tmp.path(), empty());
  // The format is a two-space indent, empty containers on one line and no newline at the end.
  EXPECT_EQ(
      read_file(path(tmp.path())),
      "{\n  \"version\": 1,\n  \"exclude\": [],\n  \"defaults\": {},\n  \"properties\": {}\n}");

  // The members are given out of order, with an extra one and version 9, to show that save writes
  // the same four in the fixed order with version 1. The escaped é must reach the file as its two
  // UTF-8 bytes, c3 a9.
  Json d = loads(R"({"other": 1, "properties": {"a.com": {"sections": ["/caf\u00e9/"], "rps": 3.0,
                     "max_urls": 10}}, "defaults": {}, "exclude": ["^/x"], "version": 9})");
  save(tmp.path(), d);
  EXPECT_EQ(
      read_file(path(tmp.path())),
      "{\n  \"version\": 1,\n  \"exclude\": [\n    \"^/x\"\n  ],\n  \"defaults\": {},\n"
      "  \"properties\": {\n    \"a.com\": {\n      \"sections\": [\n        \"/caf\xc3\xa9/\"\n"
      "      ],\n      \"rps\": 3.0,\n      \"max_urls\": 10\n    }\n  }\n}");
  Json back = load(tmp.path());
  // The number kinds must survive the trip: validation refuses a max_urls of 5.0, so an int
  // written as a float would make the next save fail.
  EXPECT_TRUE(back["properties"]["a.com"]["rps"].is_number_float());
  EXPECT_TRUE(back["properties"]["a.com"]["max_urls"].is_number_integer());
}

TEST(Save, RoundTripsExceptTheOlderLevelSpelling) {
  TempFolder tmp;
  Json d =
      loads(R"({"version": 1, "exclude": ["a", "b"], "defaults": {"rps": 2, "lighthouse": false},
      "properties": {"z.com": {"checks": {"level": {"X": "Must fix"}}}, "a.com": {"own_site": true, "rps": 20.5}}})");
  save(tmp.path(), d);
  // save accepts the older spelling as it is and load rewrites it, so the expected document is the
  // input with that one value changed.
  Json expected = d;
  expected["properties"]["z.com"]["checks"]["level"]["X"] = "Must Fix";
  EXPECT_EQ(dumps(load(tmp.path())), dumps(expected));
}

TEST(Save, CreatesMissingFolders) {
  TempFolder tmp;
  fs::path data = tmp.path() / "a" / "b" / "Zelto";
  save(data, empty());
  EXPECT_TRUE(fs::is_regular_file(path(data)));
}

TEST(Save, RefusesADocumentWithProblemsAndWritesNothing) {
  TempFolder tmp;
  // This folder does not exist yet, which lets the test see that validation comes before any
  // folder is made.
  fs::path data = tmp.path() / "data";
  Json one = empty();
  one["defaults"]["rps"] = "fast";
  try {
    save(data, one);
    FAIL() << "saved a document with a problem";
  } catch (const ProblemsError& e) {
    EXPECT_STREQ(e.what(), "defaults: rps must be float");
  }
  EXPECT_FALSE(fs::exists(data)) << "the data folder was created";

  save(data, empty());
  const std::string before = read_file(path(data));
  Json two = empty();
  two["properties"]["a.com"] = Json{{"max_urls", -1}, {"shiny", true}};
  try {
    save(data, two);
    FAIL() << "saved a document with problems";
  } catch (const ProblemsError& e) {
    // "shiny" is no setting of this version: a newer version's key, kept
    // as it stands and no problem of the document.
    EXPECT_STREQ(e.what(), "properties.a.com: max_urls cannot be negative");
    // The validation tests expect validate to list an unknown key, but save must count only the
    // negative max_urls.
    EXPECT_EQ(e.problems().size(), 1u);
  }
  EXPECT_EQ(read_file(path(data)), before);
  // Only the settings file and its lock may remain, so a temporary file left behind by the refused
  // save would fail here.
  EXPECT_EQ(names_in(data),
            (std::vector<std::string>{"crawl-settings.json", "crawl-settings.json.lock"}));
}

TEST(Save, RefusesADocumentMissingAMember) {
  TempFolder tmp;
  save(tmp.path(), empty());
  Json d = empty();
  d.erase("defaults");
  // load fills in a missing defaults member, but save throws, so a caller must pass it even when
  // it is empty.
  EXPECT_THROW(save(tmp.path(), d), Error);
  EXPECT_EQ(read_file(path(tmp.path())), dumps(empty(), {.indent = 2, .ensure_ascii = false}));
}

TEST(Update, RefusedChangeLeavesTheFile) {
  TempFolder tmp;
  // The document has no version member and save still takes it, since it writes its own.
  save(tmp.path(), loads(R"({"exclude": ["keep"], "defaults": {}, "properties": {}})"));
  const std::string before = read_file(path(tmp.path()));
  // A JSON boolean does not count as a number, so validation refuses the changed document after
  // the callback returns.
  EXPECT_THROW(update(tmp.path(), [](Json& d) { d["defaults"]["rps"] = true; }), ProblemsError);
  EXPECT_THROW(update(tmp.path(),
                      [](Json& d) {
                        // The document is already changed when the callback throws. That change
                        // must be dropped, and the Error must reach the caller.
                        d["exclude"] = Json::array();
                        throw Error("stop");
                      }),
               Error);
  EXPECT_EQ(read_file(path(tmp.path())), before);
  // A good change after two failed ones goes through, and the returned document equals what a new
  // load reads.
  Json saved = update(tmp.path(), [](Json& d) { d["defaults"]["max_urls"] = 5; });
  EXPECT_EQ(saved["defaults"]["max_urls"], 5);
  EXPECT_EQ(load(tmp.path()), saved);
}

// One lookup: the document may leave out members, and expected is the exact dumps text of the
// merged settings.
struct PropertyCase {
  const char* name;
  const char* document;
  const char* host;
  const char* expected;
};

// The result is built in layers: lighthouse true, then the defaults, then the property, with
// exclude put last. A later layer replaces a value without moving its key. The top-level exclude
// list always takes part, followed by the property's list or, when it has none, that of the
// defaults: ["b", "c"] with ["c", "d", "b"] gives b, c, d.
TEST(ForProperty, MergesDefaultsPropertyAndExclusions) {
  // A rate above 3 becomes 3.0 unless own_site is true in the defaults or the property, so 10
  // gives 3.0 but stays 10 for an own site. Rates of 2 and 3 are not above the ceiling and keep
  // their int form.
  const std::vector<PropertyCase> cases = {
      {"host without an entry",
       R"({"exclude": ["t"], "defaults": {"max_urls": 9, "exclude": ["d"]}})", "new.com",
       R"({"lighthouse": true, "max_urls": 9, "exclude": ["t", "d"]})"},
      {"nothing at all", R"({})", "a.com", R"({"lighthouse": true, "exclude": []})"},
      {"defaults off, property on",
       R"({"defaults": {"lighthouse": false}, "properties": {"a.com": {"lighthouse": true}}})",
       "a.com", R"({"lighthouse": true, "exclude": []})"},
      {"defaults on, property off",
       R"({"defaults": {"lighthouse": true}, "properties": {"a.com": {"lighthouse": false}}})",
       "a.com", R"({"lighthouse": false, "exclude": []})"},
      {"an empty property list replaces the defaults' list",
       R"({"exclude": ["b"], "defaults": {"exclude": ["a"]}, "properties": {"a.com": {"exclude": []}}})",
       "a.com", R"({"lighthouse": true, "exclude": ["b"]})"},
      {"each pattern once, at its first place",
       R"({"exclude": ["b", "c"], "properties": {"a.com": {"exclude": ["c", "d", "b"]}}})", "a.com",
       R"({"lighthouse": true, "exclude": ["b", "c", "d"]})"},
      {"keys in order of first setting",
       R"({"defaults": {"rps": 2, "agent": "googlebot"}, "properties": {"a.com": {"code": "AC", "rps": 1.5}}})",
       "a.com",
       R"({"lighthouse": true, "rps": 1.5, "agent": "googlebot", "code": "AC", "exclude": []})"},
      {"any spelling of the site finds it", R"({"properties": {"a.com": {"max_urls": 1}}})",
       "https://WWW.a.com/x", R"({"lighthouse": true, "max_urls": 1, "exclude": []})"},
      {"another port is another site", R"({"properties": {"a.com": {"max_urls": 1}}})",
       "a.com:8080", R"({"lighthouse": true, "exclude": []})"},
      {"rate above the ceiling", R"({"properties": {"a.com": {"rps": 10}}})", "a.com",
       R"({"lighthouse": true, "rps": 3.0, "exclude": []})"},
      {"own site keeps its rate", R"({"properties": {"a.com": {"rps": 10, "own_site": true}}})",
       "a.com", R"({"lighthouse": true, "rps": 10, "own_site": true, "exclude": []})"},
      {"rate 2 stays", R"({"properties": {"a.com": {"rps": 2}}})", "a.com",
       R"({"lighthouse": true, "rps": 2, "exclude": []})"},
      {"rate 3 stays", R"({"properties": {"a.com": {"rps": 3}}})", "a.com",
       R"({"lighthouse": true, "rps": 3, "exclude": []})"},
      {"own site in the defaults",
       R"({"defaults": {"own_site": true}, "properties": {"a.com": {"rps": 20}}})", "a.com",
       R"({"lighthouse": true, "own_site": true, "rps": 20, "exclude": []})"},
  };
  for (const PropertyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Json d = loads(c.document);
    const std::string before = dumps(d);
    EXPECT_EQ(dumps(for_property(d, c.host)), c.expected);
    EXPECT_EQ(dumps(d), before) << "the document changed";
  }
}

// for_property can be handed a document that was never validated. It must then throw Error, the
// type the other tests catch, and not return settings built from a wrong shape.
TEST(ForProperty, FailsOnShapesValidationRefuses) {
  for (const char* document :
       {R"({"defaults": [1]})", R"({"properties": [1]})", R"({"properties": {"a.com": "x"}})",
        R"({"properties": {"a.com": {"rps": "fast"}}})"}) {
    SCOPED_TRACE(document);
    EXPECT_THROW(for_property(loads(document), "a.com"), Error);
  }
}

}  // namespace
}  // namespace zelto::settings
