// The model against its npm references: aria-query's role and attribute
// tables, the rules of the pinned axe-core release, and accessible names as
// dom-accessibility-api computes them in Debian's chromium. Every
// difference is listed with its reason in a file beside this one; an
// unlisted difference, or a listed one that no longer occurs, fails.
#include <gtest/gtest.h>

#include <filesystem>

#include "audit/groups/accessibility/driver.h"
#include "core/files.h"
#include "crawl/crawler/html/html.h"
#include "node_reference.h"

namespace zelto::checks::accessibility {
namespace {

namespace fs = std::filesystem;
using zelto::checks::testing::node_reference;

// The build has to define this macro as the folder that holds the difference lists and names.html.
const fs::path kHere = ZELTO_TEST_DATA;

// Reads a list of accepted differences, keyed by the exact text that diff or the names test
// produces, with the reason as the value. An empty reason fails the test but the entry is still
// returned, so one run shows every such entry.
std::map<std::string, std::string> listed(const std::string& file) {
  std::map<std::string, std::string> out;
  const Json list = loads(read_file(kHere / file));
  for (const auto& [k, v] : list.items()) {
    out[k] = v.get<std::string>();
    EXPECT_FALSE(out[k].empty()) << file << " lists " << k << " without a reason";
  }
  return out;
}

// Checks both directions. A new difference fails until it is listed, and a listed one that has
// gone fails until it is removed, so the lists cannot go stale.
void compare_lists(const std::map<std::string, std::string>& known,
                   const std::set<std::string>& found, const std::string& file) {
  for (const auto& d : found) EXPECT_TRUE(known.count(d)) << "unlisted in " << file << ": " << d;
  for (const auto& [d, why] : known) {
    EXPECT_TRUE(found.count(d)) << "listed in " << file << " but no longer found: " << d;
  }
}

// "+x": in ours only, "-x": in the reference only.
void diff(const std::string& where, const std::set<std::string>& ours, const Json& theirs,
          std::set<std::string>& out) {
  // With ours {a, b} and a reference of {b, c}, the table ROLES yields "ROLES +a" and "ROLES -c".
  // These strings are the keys of the list file, so changing their form means changing that file.
  // A reference that is not an array is taken as empty, and all of ours then shows as "+".
  std::set<std::string> ref;
  if (theirs.is_array()) {
    for (const auto& x : theirs) ref.insert(x.get<std::string>());
  }
  for (const auto& x : ours) {
    if (!ref.count(x)) out.insert(where + " +" + x);
  }
  for (const auto& x : ref) {
    if (!ours.count(x)) out.insert(where + " -" + x);
  }
}

// Compares two tables key by key over the keys of both sides. A key that one side lacks is treated
// as an empty set there, so its values show up as differences; a key with no values on either side
// leaves no trace.
template <typename Map>
void diff_map(const std::string& table, const Map& ours, const Json& theirs,
              std::set<std::string>& out) {
  std::set<std::string> keys;
  for (const auto& [k, v] : ours) keys.insert(k);
  for (const auto& [k, v] : theirs.items()) {
    // For ATTR_ROLES, keys found only in the reference are left out, so an attribute missing from
    // our table is not reported here.
    if (table != "ATTR_ROLES") keys.insert(k);
  }
  for (const auto& k : keys) {
    std::set<std::string> mine;
    if (auto it = ours.find(k); it != ours.end()) mine.insert(it->second.begin(), it->second.end());
    diff(table + " " + k, mine, theirs.contains(k) ? theirs.at(k) : Json::array(), out);
  }
}

// Differences from all seven tables go into one set and are compared once at the end; compared
// table by table, the entries of the other tables would look out of date.
TEST(AriaQuery, TablesAgreeExceptListedDifferences) {
  auto ref = node_reference("aria_tables.js", "aria-query", Json::object());
  // Without the tools the test is skipped, so a passing run on such a machine says nothing about
  // the tables.
  if (!ref) GTEST_SKIP() << "node or the npm package aria-query is not installed";
  std::set<std::string> found;
  diff("ROLES", ROLES, ref->at("roles"), found);
  diff("ARIA", ARIA, ref->at("aria"), found);
  diff("GLOBAL", GLOBAL, ref->at("global"), found);
  diff_map("ATTR_ROLES", ATTR_ROLES, ref->at("attr_roles"), found);
  diff_map("REQUIRED_ATTR", REQUIRED_ATTR, ref->at("required_attr"), found);
  diff_map("CHILDREN", CHILDREN, ref->at("children"), found);
  diff_map("PARENTS", PARENTS, ref->at("parents"), found);
  compare_lists(listed("aria_query_differences.json"), found, "aria_query_differences.json");
}

// The rules the in-browser probe runs, in its order; the merged checks read
// the verdicts of seven of them.
const std::vector<std::string> AXE_RULES = {"color-contrast",
                                            "color-contrast-enhanced",
                                            "frame-focusable-content",
                                            "css-orientation-lock",
                                            "link-in-text-block",
                                            "p-as-heading",
                                            "scrollable-region-focusable",
                                            "region",
                                            "target-size",
                                            "aria-hidden-focus",
                                            "landmark-unique",
                                            "landmark-no-duplicate-banner",
                                            "landmark-no-duplicate-contentinfo",
                                            "landmark-no-duplicate-main",
                                            "landmark-one-main",
                                            "page-has-heading-one"};

TEST(AxeCore, ProbeAndMergedRulesExistInThePinnedRelease) {
  auto ref = node_reference("axe_rules.js", "axe-core", Json::object());
  if (!ref) GTEST_SKIP() << "node or the npm package axe-core is not installed";
  // An exact match: moving to another axe-core release means changing this line, and the loops
  // below then show whether a rule was renamed or dropped.
  EXPECT_EQ(ref->at("version"), "4.14.1");
  std::set<std::string> rules;
  for (const auto& r : ref->at("rules")) rules.insert(r.get<std::string>());
  for (const auto& r : AXE_RULES) EXPECT_TRUE(rules.count(r)) << r;
  // A merged check reads a verdict by rule name, so a rule that the probe does not run would leave
  // it nothing to read.
  for (const auto& [id, rule] : MERGED) {
    EXPECT_NE(std::find(AXE_RULES.begin(), AXE_RULES.end(), rule), AXE_RULES.end()) << id;
  }
}

TEST(Names, AgreeWithDomAccessibilityApiInChromium) {
  const std::string html = read_file(kHere / "names.html");
  auto ref = node_reference("names_chromium.js", "dom-accessibility-api", Json{{"html", html}});
  if (!ref) GTEST_SKIP() << "node, chromium or dom-accessibility-api is not available";
  // The same text goes to chromium and to our parser, so a difference comes from the name
  // computation or from parsing, not from the input.
  Doc d = crawl::parse_html(html);
  Vis V(d);
  std::set<std::string> found;
  std::size_t compared = 0;
  for (Node e : d.root().xpath("//*[@data-n]")) {
    std::string key = e.get("data-n");
    // Stops the test at once, because the lookup on the next line needs the key.
    ASSERT_TRUE(ref->contains(key)) << key << " has no name from chromium";
    std::string theirs = ref->at(key).get<std::string>();
    std::string ours = name(e, V);
    ++compared;
    // Both names are part of the entry, so a change on either side makes the listed one stale and
    // the new one unlisted.
    if (ours != theirs) found.insert(key + ": \"" + ours + "\" vs \"" + theirs + "\"");
  }
  // Fails if the query matches few or no elements, which would otherwise pass as agreement.
  EXPECT_GE(compared, 90u);
  compare_lists(listed("name_differences.json"), found, "name_differences.json");
}

}  // namespace
}  // namespace zelto::checks::accessibility
