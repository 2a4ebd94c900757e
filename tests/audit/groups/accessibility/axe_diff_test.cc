// Our checks against the axe-core rules they mirror: the small pages of
// axe_pages.txt judged by the group over a stored crawl and by the pinned
// axe-core in Debian's chromium. Each page must get the same pass or fail
// from both, except the differences listed with their reasons in
// axe_differences.json; an unlisted difference, or a listed one that no
// longer occurs, fails. Where axe cannot decide (its "incomplete") the page
// is not compared; a rule that does not apply counts as a pass.
#include <filesystem>
#include <fstream>

#include "cases.h"
#include "core/files.h"
#include "node_reference.h"

namespace zelto::checks::accessibility {
namespace {

namespace fs = std::filesystem;
const fs::path kHere = ZELTO_TEST_DATA;

struct Fixture {
  std::string rule, check, body;
  std::string key() const { return rule + " | " + body; }
};

std::vector<Fixture> fixtures() {
  std::vector<Fixture> out;
  std::ifstream in(kHere / "axe_pages.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    auto bar = line.find(" | ");
    auto space = line.find(' ');
    if (bar == std::string::npos || space >= bar) {
      ADD_FAILURE() << "unreadable line: " << line;
      continue;
    }
    out.push_back(
        {line.substr(0, space), line.substr(space + 1, bar - space - 1), line.substr(bar + 3)});
  }
  return out;
}

std::map<std::string, std::string> listed() {
  std::map<std::string, std::string> out;
  const Json list = loads(read_file(kHere / "axe_differences.json"));
  for (const auto& [k, v] : list.items()) {
    out[k] = v.get<std::string>();
    EXPECT_FALSE(out[k].empty()) << k << " is listed without a reason";
  }
  return out;
}

// Compares the fixtures whose index modulo parts is part.
void compare(std::size_t part, std::size_t parts) {
  std::vector<Fixture> all = fixtures();
  ASSERT_GE(all.size(), 150u);
  std::vector<Fixture> mine;
  for (std::size_t i = part; i < all.size(); i += parts) mine.push_back(all[i]);
  Json pages = Json::array();
  for (const auto& f : mine) pages.push_back(Json{{"html", page_of(f.body)}, {"rule", f.rule}});
  auto theirs =
      testing::node_reference("axe_verdicts.js", "playwright-core", Json{{"pages", pages}});
  if (!theirs) GTEST_SKIP() << "node, chromium, playwright-core or axe-core is not available";
  ASSERT_EQ(theirs->size(), mine.size());

  const std::string O = "https://axe.test";
  zelto::testing::StoredCrawl s(O + "/");
  for (std::size_t i = 0; i < mine.size(); ++i) {
    s.page({.url = O + "/p" + std::to_string(i), .html = page_of(mine[i].body)});
  }
  s.save();
  Crawl c(s.run);
  std::map<std::string, Final> judged;
  for (const auto& [id, o] : zelto_check_group()->run(c)) judged[id] = resolve(o);

  const auto known = listed();
  std::set<std::string> found, compared;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    const Fixture& f = mine[i];
    ASSERT_TRUE(judged.count(f.check)) << f.check;
    std::string ours =
        finding_of(judged.at(f.check), O + "/p" + std::to_string(i)).empty() ? "pass" : "fail";
    std::string axe = theirs->at(i).get<std::string>();
    if (axe == "inapplicable") axe = "pass";
    compared.insert(f.key());
    if (axe != "review" && axe != ours) found.insert(f.key());
  }
  for (const auto& k : found) {
    EXPECT_TRUE(known.count(k)) << "unlisted difference (ours the other way from axe): " << k;
  }
  for (const auto& [k, why] : known) {
    if (compared.count(k)) {
      EXPECT_TRUE(found.count(k)) << "listed but no longer different: " << k;
    }
  }
}

// Three parts, so that each stays well inside a test's time on a busy
// machine.
TEST(AxeCoreDifferential, PartOne) {
  compare(0, 3);
}
TEST(AxeCoreDifferential, PartTwo) {
  compare(1, 3);
}
TEST(AxeCoreDifferential, PartThree) {
  compare(2, 3);
}

TEST(AxeCoreDifferential, EveryListedDifferenceIsAFixture) {
  std::set<std::string> keys;
  for (const auto& f : fixtures()) keys.insert(f.key());
  for (const auto& [k, why] : listed()) EXPECT_TRUE(keys.count(k)) << k;
}

}  // namespace
}  // namespace zelto::checks::accessibility
