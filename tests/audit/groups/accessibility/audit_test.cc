// The accessibility group in a whole audit, as `make run` stores it: the
// engine host's audit over a stored crawl keeps an outcome for every id the
// group answers, the aliases folded into the checks they stand for.
#include <gtest/gtest.h>

#include <cstdio>

#include "audit/driver/driver.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "stored_crawl.h"

namespace zelto::checks {
namespace {

namespace fs = std::filesystem;

const fs::path kEngine = ZELTO_ENGINE_DIR;
const std::string O = "https://s.test";

// The ids the group answers that the catalogue folds into other checks.
const std::map<std::string, std::string> ALIASES = {
    {"AC-001", "LI-004"}, {"AC-036", "HT-007"}, {"PE-030", "AC-020"}, {"PE-035", "ON-036"},
    {"PE-038", "PE-064"}, {"PE-057", "HT-008"}, {"PE-058", "ON-004"}};

TEST(Audit, EveryOutcomeStoredWithAliasesFolded) {
  testing::StoredCrawl s(O + "/");
  s.page({.url = O + "/", .html = "<html><body><a href=/x><img alt=''></a></body></html>"});
  s.page({.url = O + "/b", .html = "<html><body><button><i></i></button></body></html>"});
  s.save();
  write_atomic(s.run / "defs.json", R"({"checks": {}})");
  std::string cmd = "ZELTO_HOME='" + kEngine.string() +
                    "' ZELTO_SKIP_GROUPS=indexation,page_basics,markup_outline,platforms,"
                    "hreflang,schema_markup,duplicates,language '" +
                    (kEngine / "app" / "bridge").string() + "' -m zelto_checks '" + s.run.string() +
                    "' --list '" + (s.run / "defs.json").string() + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_TRUE(p);
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ASSERT_EQ(pclose(p), 0) << out;

  const Group* g = nullptr;
  for (const auto& e : groups(kEngine / "app")) {
    if (e.name == "accessibility") g = e.group;
  }
  ASSERT_NE(g, nullptr);
  sql::Db db(s.run / "crawl.sqlite", {.read_only = true, .create = false});
  std::set<std::string> stored;
  for (const auto& r : db.query("SELECT check_id FROM checks_run")) stored.insert(r[0].as_text());
  for (const auto& [id, phrase] : g->EXPECT) {
    auto alias = ALIASES.find(id);
    EXPECT_TRUE(stored.count(alias == ALIASES.end() ? id : alias->second)) << id;
    if (alias != ALIASES.end()) {
      EXPECT_FALSE(stored.count(id)) << id << " is not folded";
    }
  }
  auto evidence = [&](const char* id, const std::string& url) {
    auto r = db.query("SELECT evidence FROM findings WHERE check_id=? AND url=?", {id, url});
    return r.empty() ? std::string() : r.front()[0].as_text();
  };
  EXPECT_EQ(evidence("LI-004", O + "/"), "1 links without discernible text, first <a>");
  EXPECT_EQ(evidence("AC-018", O + "/b"), "1 buttons without discernible text, first <button>");
}

}  // namespace
}  // namespace zelto::checks
