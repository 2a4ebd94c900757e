// The Lighthouse job's tables, read for the performance checks: table
// lighthouse (one row per sampled page, its report one zstd frame of JSON)
// and table crux (field data per origin or page URL).
#include "lighthouse_data.h"

#include "zstd_frame.h"

namespace zelto::checks {

namespace {

// A compacted report is a few hundred KiB at most; a frame claiming more
// than this is not one the Lighthouse job wrote.
constexpr unsigned long long kReportCap = 32ull << 20;

}  // namespace

std::vector<LighthouseRow> lighthouse_rows(Crawl& c) {
  std::vector<LighthouseRow> out;
  if (!c.has_table("lighthouse")) return out;
  c.db.each("SELECT url, COALESCE(family, ''), COALESCE(state, '') FROM lighthouse ORDER BY url",
            {}, [&](const sql::Row& r) {
              out.push_back({r[0].as_text(), r[1].as_text(), r[2].as_text()});
              return true;
            });
  return out;
}

Json lighthouse(Crawl& c, const std::string& url) {
  Json empty = Json::object();
  if (!c.has_table("lighthouse")) return empty;
  auto row = c.db.query_one("SELECT report FROM lighthouse WHERE url=? AND state='ok'", {url});
  if (!row || (*row)[0].is_null()) return empty;
  std::string stored = (*row)[0].as_text();
  std::optional<std::string> text =
      is_zstd_frame(stored) ? unzstd(stored, kReportCap) : std::optional<std::string>(stored);
  if (!text) return empty;
  try {
    Json report = loads(*text);
    if (!report.is_object()) return empty;
    return report;
  } catch (const ParseError&) {
    return empty;
  }
}

std::map<std::string, Json> crux(Crawl& c) {
  std::map<std::string, Json> out;
  if (!c.has_table("crux")) return out;
  c.db.each("SELECT key, metrics FROM crux WHERE kind='url' AND state='ok'", {},
            [&](const sql::Row& r) {
              try {
                Json m = loads(r[1].as_text());
                if (m.is_object() && !m.empty()) out[r[0].as_text()] = std::move(m);
              } catch (const ParseError&) {
              }
              return true;
            });
  return out;
}

}  // namespace zelto::checks
