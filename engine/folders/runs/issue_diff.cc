// Flags of one crawl against an earlier one: the checks that flag URLs now
// and did not before ("new"), those that did and no longer do ("fixed"),
// each as [check id, title, URLs flagged], and both flag counts. Known only
// when the checks ran on both crawls. A check that did not run on the newer
// crawl (switched off, or unable to judge a page: Lighthouse off, a source
// not connected) is not "fixed": it says nothing of the flags it had.
#include <map>
#include <set>

#include "core/errors.h"
#include "run_files.h"
#include "runs.h"

namespace zelto::runs {

namespace {

struct CheckFlags {
  std::map<std::string, std::pair<std::string, long long>> by_check;  // id -> (title, URLs)
  long long flags = 0;
  bool ran = false;
  std::set<std::string> judged;  // checks that judged this crawl, with flags or without
};

CheckFlags flags_of(const fs::path& dir) {
  CheckFlags f;
  sql::Db db = open_crawl_db(dir);
  if (!db.has_table("checks_run") || !db.has_table("findings")) return f;
  f.ran = db.scalar("SELECT count(*) FROM checks_run").as_int() > 0;
  f.flags = db.scalar("SELECT count(*) FROM findings").as_int();
  for (const sql::Row& row :
       db.query("SELECT f.check_id, coalesce(max(c.title), ''), count(DISTINCT f.url) "
                "FROM findings f LEFT JOIN checks_run c ON c.check_id = f.check_id "
                "GROUP BY f.check_id")) {
    f.by_check[row[0].as_text()] = {row[1].as_text(), row[2].as_int()};
  }
  for (const sql::Row& row :
       db.query("SELECT check_id FROM checks_run WHERE coalesce(state, '') <> 'cant'")) {
    f.judged.insert(row[0].as_text());
  }
  return f;
}

// The checks that flag in `a` and not in `b`; with `judged_in_b`, only
// those that judged `b`.
Json only_in(const CheckFlags& a, const CheckFlags& b, bool judged_in_b = false) {
  Json out = Json::array();
  for (const auto& [id, flagged] : a.by_check) {
    if (b.by_check.count(id) || (judged_in_b && !b.judged.count(id))) continue;
    out.push_back(Json::array({id, flagged.first, flagged.second}));
  }
  return out;
}

}  // namespace

Json issue_diff(const fs::path& runs, const std::string& pair) {
  auto tab = pair.find('\t');
  if (tab == std::string::npos) {
    throw Error(
        "The flag comparison needs two crawls: the run folder name, a tab, and the earlier run "
        "folder name.");
  }
  std::string run = pair.substr(0, tab), earlier = pair.substr(tab + 1);
  CheckFlags now = flags_of(crawl_folder(runs, run));
  CheckFlags before = flags_of(crawl_folder(runs, earlier));
  if (!now.ran || !before.ran) {
    return Json{{"known", false},
                {"why",
                 "The checks have not run on both crawls, so their flags cannot be "
                 "compared."}};
  }
  return Json{
      {"known", true},      {"new", only_in(now, before)}, {"fixed", only_in(before, now, true)},
      {"flags", now.flags}, {"was_flags", before.flags},   {"compared_with", earlier}};
}

}  // namespace zelto::runs
