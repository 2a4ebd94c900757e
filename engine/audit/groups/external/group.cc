// The group's tables, its run over the crawl's `external` rows and links,
// and the earlier crawl's rows that confirm server errors.
#include "audit/base/group.h"
#include "core/errors.h"
#include "core/sqlite.h"
#include "external.h"

namespace zelto::checks::external_group {

const Table EXPECT = {{"IN-033B", "Client Error"},
                      {"IN-034B", "No response"},
                      {"IN-035B", "Server Error"},
                      {"RE-001", "External redirected"},
                      {"RE-003", "redirect broken"}};
const Table SEVERITY = {{"RE-001", "review"}};

namespace {

// An earlier store that is locked is not waited for longer than this.
constexpr double kLockWait = 0.5;

// Each checked address with the first page (in address order) linking to
// it: looked up address by address through an index of the links by target
// (the crawl's save makes one), else in one pass over the links.
constexpr const char* FIRST_SOURCES_BY_TARGET =
    "SELECT l.dst, MIN(l.src) FROM external e CROSS JOIN links l ON l.dst = e.url GROUP BY l.dst";
constexpr const char* FIRST_SOURCES_BY_LINK =
    "SELECT l.dst, MIN(l.src) FROM links l JOIN external e ON e.url = l.dst GROUP BY l.dst";
constexpr const char* TARGET_INDEXES =
    "SELECT count(*) FROM pragma_index_list('links') AS il, pragma_index_info(il.name) AS ii "
    "WHERE ii.seqno = 0 AND ii.name = 'dst'";

const std::string NOT_CHECKED =
    "links to other sites (not checked by this crawl: turn on Settings, Expert, Links to other "
    "sites)";

Results not_checked(Crawl& c) {
  std::int64_t n = 0;
  if (c.has_links()) {
    c.each_link_target([&](const std::string& t) {
      if (!c.internal(t)) ++n;
    });
  }
  Results out;
  for (const auto& [id, phrase] : EXPECT) store(out, id, Final{{}, 0, n, NOT_CHECKED});
  return out;
}

double start_time(const Crawl& c) {
  const std::string t = c.setting("started_at");
  if (t.empty()) return 0;
  try {
    std::size_t used = 0;
    double v = std::stod(t, &used);
    if (used == t.size()) return v;
  } catch (const std::exception&) {
  }
  throw Error("The crawl's start time \"" + t +
              "\" is not a number, so links to other sites cannot be compared with an earlier "
              "crawl; crawl the site again.");
}

}  // namespace

std::optional<Earlier> earlier(Crawl& c) {
  auto prev = history::previous(c);
  if (!prev) return std::nullopt;
  auto ext = prev->settings.find("external");
  if (ext == prev->settings.end() || ext->second != "yes") return std::nullopt;
  Earlier e;
  try {
    sql::Db db(prev->run / "crawl.sqlite",
               {.busy_timeout = kLockWait, .read_only = true, .create = false});
    for (const sql::Row& r : db.query("SELECT url, status, final_status FROM external"))
      e.seen[r[0].as_text()] = {r[1].as_int(), r[2].as_int()};
  } catch (const sql::DbError&) {
    return std::nullopt;
  }
  e.started_at = prev->started_at;
  e.name = prev->run.filename().string();
  return e;
}

Results run(Crawl& c) {
  if (!c.has_table("external") || c.setting("external") != "yes") return not_checked(c);
  Input in;
  for (const sql::Row& r : c.db.query(
           "SELECT url, status, final_url, final_status, hops, error FROM external ORDER BY url")) {
    in.rows.push_back({r[0].as_text(), r[1].as_int(), r[2].as_text(), r[3].as_int(), r[4].as_int(),
                       r[5].as_text()});
  }
  // The first page linking to each checked address: only the addresses the
  // external table holds, never every link target of the site.
  const bool by_target = c.db.scalar(TARGET_INDEXES).as_int() > 0;
  c.db.each(by_target ? FIRST_SOURCES_BY_TARGET : FIRST_SOURCES_BY_LINK, {},
            [&](const sql::Row& r) {
              in.first[r[0].as_text()] = r[1].as_text();
              return true;
            });
  if (auto e = earlier(c)) in.before = std::move(*e);
  in.started_at = start_time(c);
  return judge(in);
}

namespace {
const Group kGroup{EXPECT, SEVERITY, run};
}  // namespace

}  // namespace zelto::checks::external_group

ZELTO_CHECK_GROUP(zelto::checks::external_group::kGroup)
