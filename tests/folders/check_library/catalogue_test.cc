// The shipped check library: the files the build generates from
// engine/folders/check_library/catalogue, read back and counted independently of the generator.
#include <cstdlib>
#include <map>
#include <regex>

#include "library_fixture.h"

namespace zelto::library::test {
namespace {

const std::filesystem::path kSource = ZELTO_SOURCE_DIR;
const std::filesystem::path kCatalogue =
    kSource / "engine" / "folders" / "check_library" / "catalogue";
// The copies the build itself generated, which the tests read and compare with fresh runs.
const std::filesystem::path kApp = std::filesystem::path(ZELTO_ENGINE_DIR) / "app";
const std::filesystem::path kUi = ZELTO_UI_GENERATED;

// Always runs the shipped generate.py; only the catalogue it reads can be another. The out folder
// must exist, because the shell opens the stderr file there before the script starts. The result
// is a raw exit status, to be compared with 0 only.
int generate(const std::filesystem::path& catalogue, const std::filesystem::path& out) {
  std::string command = std::string(ZELTO_PYTHON) + " '" + (kCatalogue / "generate.py").string() +
                        "' --catalogue '" + catalogue.string() + "' --app '" +
                        (out / "app").string() + "' --ui '" + (out / "ui").string() + "' 2>'" +
                        (out / "stderr").string() + "'";
  return std::system(command.c_str());
}

// Paths below the generator's out folder. The first part, app or ui, decides which of the build's
// folders holds the matching copy.
const char* kGenerated[] = {
    "app/checks/library.json", "app/checks/retired.json", "app/checks/library_addr.json",
    "app/checks.json",         "ui/library-map.js",       "ui/needs-map.js"};

TEST(Catalogue, GeneratedFilesAreTheSameOnEveryRun) {
  ScratchFolder one, two;
  ASSERT_EQ(generate(kCatalogue, one.path()), 0);
  ASSERT_EQ(generate(kCatalogue, two.path()), 0);
  for (const char* name : kGenerated) {
    std::string first = read_file(one.path() / name);
    EXPECT_EQ(first, read_file(two.path() / name)) << name;
    // The prefix is cut off, 3 characters for "ui/" and 4 for "app/": "ui/needs-map.js" is looked
    // up as needs-map.js in kUi, "app/checks.json" as checks.json in kApp.
    std::filesystem::path built = std::string(name).starts_with("ui/")
                                      ? kUi / std::string(name).substr(3)
                                      : kApp / std::string(name).substr(4);
    EXPECT_EQ(first, read_file(built)) << name << " differs from the build's copy";
  }
}

// Puts several faults into a copy of the catalogue and runs the generator once. Each fault must
// appear in the message, so the generator has to collect them and may not stop at the first.
TEST(Catalogue, AFaultyCatalogueStopsTheBuildWithASentence) {
  ScratchFolder copy;
  std::filesystem::copy(kCatalogue, copy.path() / "catalogue",
                        std::filesystem::copy_options::recursive);
  Json xm = loads(read_file(copy.path() / "catalogue" / "families" / "XM.json"));
  // The checks are picked by position: index 0 is XM-001, index 4 is XM-005. Each gets one fault.
  // Moving the first to Links leaves Sitemaps with 19 checks instead of 20.
  xm["checks"][0]["category"] = "Links";
  xm["checks"][1]["title"] = "Sitemaps Check XM-002";
  xm["checks"][2]["title"] = "5xx URL Is Listed in an XML Sitemap (5XX)";
  xm["checks"][3].erase("ref");
  xm["checks"][4]["across_pages"] = "yes";
  write_atomic(copy.path() / "catalogue" / "families" / "XM.json", dumps(xm));
  // IN-001's own title lacks its phrase "noscript" while IN-001B's holds it:
  // the definitions lookup would hand IN-001 the row of IN-001B.
  Json in = loads(read_file(copy.path() / "catalogue" / "families" / "IN.json"));
  // These two are found by id, so their position in the family does not matter. Both titles must
  // change, as the fault lies in the pair.
  for (auto& e : in["checks"]) {
    if (e["id"] == "IN-001") e["title"] = "Head Holds Text";
    if (e["id"] == "IN-001B") e["title"] = "Internal URL Named in a Noscript Returns 4xx";
  }
  write_atomic(copy.path() / "catalogue" / "families" / "IN.json", dumps(in));
  // Without this folder the shell could not open the stderr file, and the run would fail for that
  // reason and leave no message to read.
  std::filesystem::create_directories(copy.path() / "out");
  EXPECT_NE(generate(copy.path() / "catalogue", copy.path() / "out"), 0);
  std::string message = read_file(copy.path() / "out" / "stderr");
  for (const char* fault :
       {"The category Sitemaps holds 19 checks where 20 are expected.",
        "XM-002 in XM.json: the title \"Sitemaps Check XM-002\" is a stand-in",
        "XM-003 in XM.json: the title ends with its checklist phrase \"5XX\"",
        "XM-004 in XM.json: the rule has no reference",
        "XM-005 in XM.json: the mark \"across_pages\" is true or left out, never \"yes\".",
        "IN-001 in IN.json: the title of IN-001B holds the phrase \"noscript\""})
    EXPECT_NE(message.find(fault), std::string::npos) << fault << "\n" << message;
  // A refused catalogue must leave no library behind that a later build step could pick up.
  EXPECT_FALSE(std::filesystem::exists(copy.path() / "out" / "app" / "checks" / "library.json"));
}

// The counts per group (with their needs) and per category that the check
// library and the web UI's needs map must show.
struct GroupCount {
  // The counts in needs add up to checks: the images group has 11 for crawl and 1 for offhost, 12
  // in all.
  const char* group;
  int checks;
  std::map<std::string, int> needs;
};
// The groups add up to 694 checks, as do the categories below. A new check therefore changes its
// group's count, the count of its need, its category's count and each 694 in the tests that
// follow.
const GroupCount kGroups[] = {
    {"accessibility", 75, {{"crawl", 75}}},
    {"amp", 23, {{"crawl", 23}}},
    {"duplicates", 10, {{"crawl", 10}}},
    {"emerging", 5, {{"crawl", 5}}},
    {"hreflang", 32, {{"crawl", 32}}},
    {"markup_outline", 29, {{"crawl", 29}}},
    {"images", 12, {{"crawl", 11}, {"offhost", 1}}},
    {"indexation", 110, {{"crawl", 105}, {"stopped", 5}}},
    {"links", 24, {{"crawl", 21}, {"stopped", 3}}},
    {"page_basics", 39, {{"crawl", 39}}},
    {"performance", 13, {{"crawl", 13}}},
    {"redirects", 21, {{"crawl", 20}, {"external", 1}}},
    {"rendering", 11, {{"render", 9}, {"crawl", 2}}},
    {"security", 25, {{"crawl", 25}}},
    {"sitemaps", 19, {{"stopped", 16}, {"crawl", 2}, {"sitemaps", 1}}},
    {"schema_markup", 8, {{"crawl", 8}}},
    {"external", 5, {{"external", 5}}},
    {"browser", 21, {{"render", 21}}},
    {"lighthouse", 34, {{"lighthouse", 34}}},
    {"fetches", 5, {{"crawl", 3}, {"render", 1}, {"indexnow", 1}}},
    {"validators", 0, {}},
    {"language", 4, {{"crawl", 4}}},
    {"history", 1, {{"compare", 1}}},
    {"rollups", 4, {{"crawl", 3}, {"render", 1}}},
    {"connected", 30, {{"google", 25}, {"bing", 5}}},
    {"logs", 5, {{"log", 5}}},
    {"services", 7, {{"google", 1}, {"decision", 5}, {"entities", 1}}},
    {"answer_engines", 12, {{"dataforseo", 12}}},
    {"reading", 73, {{"ai", 41}, {"crawl", 21}, {"decision", 11}}},
    {"platforms", 8, {{"crawl", 8}}},
    {"clarity", 11, {{"clarity", 11}}},
    {"hybrid", 4, {{"google", 4}}},
    {"local", 14, {{"crawl", 12}, {"full", 1}, {"dataforseo", 1}}},
};
// A category is not a group: the sitemaps group has 19 checks, the Sitemaps category 20. The map
// must hold every category, since it is compared as a whole.
const std::map<std::string, int> kCategories = {
    {"Indexability", 156}, {"Accessibility", 102},  {"Content", 102},
    {"Links", 44},         {"AI Search", 45},       {"Performance", 45},
    {"International", 38}, {"Search Traffic", 33},  {"Security", 29},
    {"Redirects", 16},     {"Images", 22},          {"Sitemaps", 20},
    {"Local SEO", 14},     {"Structured Data", 12}, {"Visitor Behavior", 11},
    {"Log Files", 5},
};

// Takes the JSON value out of a script line such as "window.X = {};". There the head is 11
// characters long and the semicolon stands at 13, so 2 characters, "{}", are parsed. The value
// ends at the first semicolon followed by a line break, which JSON text cannot hold inside a
// string. EXPECT is used because ASSERT cannot stand in a function that returns a value.
Json js_global(const std::string& script, const std::string& name) {
  std::string head = "window." + name + " = ";
  std::size_t at = script.find(head);
  EXPECT_NE(at, std::string::npos) << name;
  std::size_t end = script.find(";\n", at);
  return loads(script.substr(at + head.size(), end - at - head.size()));
}

TEST(Catalogue, CountsPerGroupNeedAndCategory) {
  Json needs = js_global(read_file(kUi / "needs-map.js"), "ZELTO_NEEDS");
  ASSERT_EQ(needs.size(), 694u);
  std::map<std::string, int> groups, categories;
  std::map<std::pair<std::string, std::string>, int> group_needs;
  // A row holds the group, the need and the category, in this order.
  for (const auto& [id, row] : needs.items()) {
    ++groups[row[0].get<std::string>()];
    ++group_needs[{row[0].get<std::string>(), row[1].get<std::string>()}];
    ++categories[row[2].get<std::string>()];
  }
  std::size_t listed = 0;
  for (const GroupCount& g : kGroups) {
    // The lookup gives 0 for a group without checks, which is what the validators row expects.
    EXPECT_EQ(groups[g.group], g.checks) << g.group;
    for (const auto& [need, n] : g.needs)
      EXPECT_EQ((group_needs[{g.group, need}]), n) << g.group << " " << need;
    listed += g.needs.size();
  }
  // The loop above has looked up each listed pair, so all of them are in the map by now. Equal
  // sizes then mean that no check has a group or need the table leaves out.
  EXPECT_EQ(group_needs.size(), listed);
  EXPECT_EQ(categories, kCategories);

  // The same categories are counted again from the library itself, so that the UI's map and the
  // library cannot drift apart.
  Library lib(kApp);
  std::map<std::string, int> library_categories;
  for (const auto& [id, entry] : lib.lib()["checks"].items())
    ++library_categories[entry["category"].get<std::string>()];
  EXPECT_EQ(library_categories, kCategories);
  EXPECT_EQ(lib.lib()["categories"].size(), 16u);
}

TEST(Catalogue, IdsAliasesAndTellingRows) {
  Library lib(kApp);
  const Json& checks = lib.lib()["checks"];
  EXPECT_EQ(checks.size(), 694u);
  EXPECT_EQ(lib.aliases().size(), 35u);
  // Two capitals, a hyphen, three digits and at most one B or C. D12 is the one id of another
  // form.
  const std::regex id_form(R"([A-Z]{2}-\d{3}[BC]?|D12)");
  std::string previous;
  for (const auto& [id, entry] : checks.items()) {
    EXPECT_TRUE(std::regex_match(id, id_form)) << id;
    // The strict comparison demands ascending order and rules out a repeated id. The empty start
    // value sorts before any id.
    EXPECT_LT(previous, id);
    previous = id;
    EXPECT_FALSE(entry.value("title", "").empty()) << id;
    EXPECT_NE(lib.address(id, false).find("/checks/"), std::string::npos) << id;
  }
  // An alias is never a check itself and its target always is one, so a single step resolves it
  // and chains cannot arise.
  for (const auto& [alias, target] : lib.aliases().items()) {
    EXPECT_FALSE(checks.contains(alias)) << alias;
    EXPECT_TRUE(checks.contains(target.get<std::string>())) << alias;
  }
  EXPECT_EQ(lib.primary("PE-066"), "PE-065");
  EXPECT_EQ(lib.primary("RE-022"), "IN-001B");
  EXPECT_EQ(lib.title("D12"), "Paginated URL Returns 200 With No Items");
  EXPECT_EQ(lib.address("D12", false),
            "/checks/indexation/paginated-url-returns-200-with-no-items");
  EXPECT_EQ(lib.address("IN-001B", false), "/checks/indexation/broken-internal-urls-4xx-5xx");
  EXPECT_EQ(lib.address("XM-011", false), "/checks/xml-sitemaps/xml-sitemap-over-10mb");
  // A prefix test: rfind with position 0 can match only at the start. The id begins with RE, yet
  // its page lies under amp.
  EXPECT_EQ(lib.address("RE-019", false).rfind("/checks/amp/", 0), 0u);
  // Without the false argument the address is a full one, with the site in front and a slash at
  // the end. An alias has no page of its own and gets the address of its primary.
  EXPECT_EQ(lib.address("PE-066"), std::string(SITE) + lib.address("PE-065", false) + "/");
  EXPECT_EQ(lib.title("UX-900"), "Rage Clicks in Many Visitors' Sessions");

  Json needs = js_global(read_file(kUi / "needs-map.js"), "ZELTO_NEEDS");
  // Rows that the id's letters would not foretell: RE-017 belongs to amp, RE-025 to redirects.
  // They are compared as dumped text, so the order of the three fields and the spacing count too.
  const std::map<std::string, std::string> telling = {
      {"PE-065", R"(["images", "offhost", "Images"])"},
      {"XM-013", R"(["sitemaps", "sitemaps", "Sitemaps"])"},
      {"LO-910", R"(["local", "full", "Local SEO"])"},
      {"TE-039", R"(["fetches", "indexnow", "Indexability"])"},
      {"TE-034", R"(["fetches", "crawl", "AI Search"])"},
      {"IN-008B", R"(["fetches", "render", "Indexability"])"},
      {"TE-032", R"(["emerging", "crawl", "AI Search"])"},
      {"TE-011C", R"(["services", "entities", "AI Search"])"},
      {"IN-110", R"(["history", "compare", "Indexability"])"},
      {"RE-025", R"(["redirects", "external", "Indexability"])"},
      {"RE-017", R"(["amp", "crawl", "Indexability"])"},
  };
  for (const auto& [id, row] : telling) EXPECT_EQ(dumps(needs[id]), row) << id;
  EXPECT_EQ(needs["PE-036"][0], "accessibility");
  EXPECT_EQ(needs["PE-036"][2], "Content");
  EXPECT_EQ(needs["HT-038"][0], "lighthouse");
  EXPECT_EQ(needs["HT-038"][2], "Security");

  Json library_map = js_global(read_file(kUi / "library-map.js"), "ZELTO_LIBRARY");
  EXPECT_EQ(library_map.size(), 694u);
  EXPECT_EQ(js_global(read_file(kUi / "library-map.js"), "ZELTO_LIBRARY_ALIASES").size(), 35u);
}

// Which checks judge a page by the other pages a crawl holds, as the
// shipped library marks them: a crawl of part of the site cannot say they
// changed. Each kind of judgement by one or more checks, and checks of
// one page alone that must stay unmarked.
TEST(Catalogue, TheChecksThatJudgeAPageByTheOtherPagesAreMarked) {
  Library lib(kApp);
  const struct {
    const char* id;
    bool across;
    const char* why;
  } cases[] = {
      {"TE-022", true, "a type most pages of its template carry"},
      {"TE-003", true, "a search feature most pages of its family carry"},
      {"TE-006B", true, "the first page of each family"},
      {"DU-006", true, "a title shared with another page"},
      {"DU-009", true, "text shared with another page"},
      {"D12", true, "page 1 of its series has items"},
      {"TE-018B", true, "a title or H1 shared with another page"},
      {"LO-912", true, "one address told differently across pages"},
      {"LI-021", true, "no other page links to it"},
      {"XM-007", true, "no link from the pages the start page leads to"},
      {"CO-040", true, "linked from half the site's pages"},
      {"CO-001", true, "among the 5 most linked pages"},
      {"IN-018B", true, "other pages carry an analytics tag"},
      {"HR-032", true, "the alternate names the page back"},
      {"IN-022", true, "the canonical target's own canonical"},
      {"IN-056B", true, "an alias answers as its primary, HR-032"},
      {"PE-066", false, "an alias answers as its primary, PE-065"},
      {"IN-001", false, "the page's own head"},
      {"ON-018", false, "the page's own meta description"},
      {"IN-001B", false, "the URL's own answer"},
      {"XM-003", false, "the listed URL's own answer"},
      {"HR-009", false, "the page's own hreflang codes"},
  };
  // The lookup takes aliases as well: IN-056B is marked through HR-032, while PE-066 stays
  // unmarked like PE-065.
  for (const auto& c : cases) EXPECT_EQ(lib.across_pages(c.id), c.across) << c.id << ": " << c.why;
  std::size_t marked = 0;
  for (const auto& [id, entry] : lib.lib()["checks"].items()) {
    // An unmarked check leaves the field out, so a field that is present must be true. The
    // generator refuses other values.
    if (!entry.contains("across_pages")) continue;
    EXPECT_EQ(entry["across_pages"], true) << id;
    ++marked;
  }
  // The total catches a mark gained or lost on a check that is not among the cases above. Marking
  // another check means raising it.
  EXPECT_EQ(marked, 72u);
}

TEST(Catalogue, DefinitionsListCarriesTheBuiltInD12) {
  Json defs = loads(read_file(kApp / "checks.json"));
  EXPECT_EQ(defs["checks"].size(), 694u + 35u);  // every check and every alias
  // The definitions keep their own wording for D12, which differs from the title the library gives
  // it.
  EXPECT_EQ(defs["checks"]["D12"]["title"], "Soft-404 pagination (D12, proposed check)");
  EXPECT_EQ(defs["checks"]["D12"]["accept"],
            "Fail: a paginated URL that returns 200 with no items where page 1 has items.");
  // Aliases have rows of their own here, and each row carries the id it is filed under, not that
  // of the alias's target.
  for (const auto& [id, row] : defs["checks"].items()) {
    EXPECT_EQ(row["id"], id);
    for (const char* field : {"title", "accept", "refA", "severity"})
      EXPECT_TRUE(row[field].is_string()) << id;
  }
}

}  // namespace
}  // namespace zelto::library::test

namespace zelto::library::test {
namespace {

TEST(SharedLibrary, ReadsTheFilesBesideTheModule) {
  // Both paths are resolved first, so links or dots in their spelling do not make equal folders
  // differ.
  EXPECT_EQ(std::filesystem::weakly_canonical(here()), std::filesystem::weakly_canonical(kApp));
  EXPECT_EQ(shared().lib()["checks"].size(), 694u);
  // Comparing addresses shows that each call hands out the same object and not a newly loaded
  // library.
  EXPECT_EQ(&shared(), &shared());
  EXPECT_EQ(shared().primary("TE-029"), "IM-002");
}

}  // namespace
}  // namespace zelto::library::test
