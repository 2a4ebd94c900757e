// The Search Console pull: the page report, five further reports, the
// monthly archive, and the status line. Rows go into source_rows page by
// page as they arrive, through the one kept insert statement, inside the
// command's one transaction; the earlier pull's rows are deleted in that
// same transaction first, and put back when that report fails, so a pull
// that fails leaves the earlier pull's rows (and imported rows) as they
// were; only a report read to its end replaces its kind.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/endpoints.h"
#include "core/numbers.h"
#include "core/percent.h"
#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "search_console.h"
#include "sources/client/source_names.h"
#include "sources/client/source_store.h"
#include "sources/google/google.h"

namespace zelto::gsc {

namespace {

constexpr std::string_view SOURCE = "gsc";
constexpr std::string_view PAGES_SOURCE = "Search Console";
constexpr std::string_view CONNECT =
    "not connected: connect Google in Settings, Connections, and choose the site's Google Search "
    "Console property";
constexpr std::string_view AGAIN = "; the next crawl asks again";

struct Report {
  const char* name;
  std::vector<const char*> dims;
  const char* typ;
  const char* label;
  const char* kind;
  std::vector<const char*> fields;
};

const Report PAGE_REPORT = {"page", {"page"}, "",
                            "",     "page",   {"clicks", "impressions", "ctr", "position"}};

// The further reports, in the order they are asked.
const Report FURTHER[] = {
    {"page-device",
     {"page", "device"},
     "",
     "clicks by device",
     "page_device",
     {"clicks", "impressions"}},
    {"query-page",
     {"query", "page"},
     "",
     "searches by page",
     "query_page",
     {"clicks", "impressions", "position"}},
    {"appearance",
     {"searchAppearance"},
     "",
     "search appearance",
     "appearance",
     {"clicks", "impressions"}},
    {"page-country",
     {"page", "country"},
     "",
     "clicks by page and country",
     "page_country",
     {"clicks", "impressions"}},
    {"discover-page",
     {"page"},
     "discover",
     "Discover pages",
     "discover_page",
     {"clicks", "impressions"}},
};

void say(const std::string& text) {
  std::printf("Google Search Console: %s\n", text.c_str());
  std::fflush(stdout);
}

std::string key_text(const Json& keys, std::size_t i) {
  if (!keys.is_array() || keys.size() <= i) return "";
  return keys[i].is_string() ? keys[i].get<std::string>() : dumps(keys[i]);
}

std::string key_of(const Json& row, std::size_t dims) {
  const Json& keys = row.value("keys", Json());
  return dims == 2 ? key_text(keys, 0) + "|" + key_text(keys, 1) : key_text(keys, 0);
}

Json data_of(const Json& row, const Report& r) {
  Json d = Json::object();
  for (const char* f : r.fields) d[f] = row.is_object() ? row.value(f, Json()) : Json();
  return d;
}

// The kinds a report replaces; inspections and months are replaced by
// their own steps.
void clear_kind(sql::Db& db, const Report& r) {
  db.execute("DELETE FROM source_rows WHERE source='gsc' AND kind=?", {r.kind});
  if (&r == &PAGE_REPORT) db.execute("DELETE FROM source_pages WHERE source='Search Console'");
}

Json dims_of(const Report& r) {
  Json d = Json::array();
  for (const char* x : r.dims) d.push_back(x);
  return d;
}

// A further report's outcome, kept with the crawl: read, or failed with
// what Google said (the earlier read's rows of it kept, or none).
void note_outcome(sql::Db& db, const Report& r, const Json& error, bool earlier) {
  if (error.is_null()) {
    sources::part_outcome(db, SOURCE, r.name, r.label, sources::part::READ);
    return;
  }
  sources::part_outcome(db, SOURCE, r.name, r.label,
                        earlier ? sources::part::KEPT : sources::part::FAILED,
                        "it " + sources::failure_said(error) +
                            (earlier ? "; the earlier read's rows of it are kept" : ""));
}

// Asks one report and stores its rows as they come; gives the error. The
// page report's pages are listed in source_pages too.
Json store_report(sql::Db& db, const Context& ctx, const Report& r, std::int64_t& count) {
  // A further report that fails part way keeps the rows it read when the
  // crawl had none of its kind (the report is named as failed); with
  // earlier rows, those come back. The page report is all or nothing.
  const bool earlier = sources::rows_held(db, SOURCE, r.kind) > 0;
  sources::Replacing replacing(db, "gsc_report");
  clear_kind(db, r);
  Json error = query_pages(ctx, r.name, dims_of(r), nullptr, r.typ, [&](const Json& rows) {
    for (const auto& row : rows) {
      std::string key = key_of(row, r.dims.size());
      sources::put(db, SOURCE, r.kind, key, data_of(row, r));
      if (&r == &PAGE_REPORT) {
        db.execute("INSERT INTO source_pages VALUES(?, ?)", {key, PAGES_SOURCE});
      }
      ++count;
    }
  });
  if (!error.is_null() && (earlier || &r == &PAGE_REPORT)) replacing.undo();
  if (&r != &PAGE_REPORT) note_outcome(db, r, error, earlier);
  return error;
}

std::string property_of(const Options& a, const std::string& host) {
  std::string given = a.get("property");
  if (!given.empty()) return given;
  return "sc-domain:" + (host.starts_with("www.") ? host.substr(4) : host);
}

// " (URL Inspection failed: it answered 401 ... for 13 of 13 pages)" when
// the inspections failed, as the step kept its outcome; "" when not.
std::string inspection_failure(sql::Db& db) {
  const Json parts = sources::part_outcomes(db, SOURCE);
  auto at = parts.find("inspection");
  if (at == parts.end() || !sources::part_failed(*at)) return "";
  return " (URL Inspection failed: " + at->value("reason", std::string()) + ")";
}

std::string account_name() {
  const char* a = std::getenv("ZELTO_GOOGLE_ACCOUNT");
  return a && *a ? a : "the Google account";
}

}  // namespace

void gsc(sql::Db& db, const std::string& run, const Options& a, const sources::Calls& calls) {
  std::string start = sources::site_of(db);
  // Each part says again how this read of it ended.
  sources::forget_parts(db, SOURCE);
  std::string host = lower(http::host_of(start));
  std::string property = property_of(a, host);
  google::PullToken signed_in = google::pull_token(calls.live());
  const auto& token = signed_in.token;
  if (!signed_in.failure.empty()) {
    sources::read_failed(
        db, SOURCE,
        sources::failed_read(db, SOURCE, google::sign_in_failed(signed_in, account_name())));
    return;
  }
  if (calls.live() && !token) {
    sources::setting(db, "source_gsc", CONNECT);
    return;
  }
  Context ctx;
  ctx.calls = &calls;
  if (token) ctx.hdr.set("Authorization", "Bearer " + *token);
  auto days = a.get_int("days", 90);
  std::tie(ctx.d0, ctx.d1) = sources::dates(static_cast<int>(days));
  ctx.url = endpoint("GOOGLE_SEARCH_CONSOLE") + "/webmasters/v3/sites/" +
            percent_encode(property, "") + "/searchAnalytics/query";
  say("reading the pages of " + property + ", " + ctx.d0 + " to " + ctx.d1);
  std::int64_t pages = 0;
  Json error = store_report(db, ctx, PAGE_REPORT, pages);
  if (!error.is_null()) {
    std::string reason = sources::failure_said(error);
    say("the page report failed: it " + reason);
    sources::read_failed(
        db, SOURCE,
        sources::failed_read(db, SOURCE,
                             "Google Search Console " + reason + " for " + property +
                                 (sources::passes_by_itself(error)
                                      ? std::string(AGAIN)
                                      : "; check the account and the property in Settings, "
                                        "Connections, then run the checks again")));
    return;
  }
  sources::setting(db, "gsc_days", std::to_string(days));
  std::vector<std::string> failed;
  for (const auto& r : FURTHER) {
    say(r.label);
    std::int64_t n = 0;
    if (!store_report(db, ctx, r, n).is_null()) failed.push_back(r.name);
  }
  sources::setting(db, "source_gsc_failed", sources::join(failed, ","));
  archive_months(db, host);
  // Both steps read the crawl; the pull's writes so far are committed first.
  db.commit();
  long long cap = a.get_int("inspect", 200);
  std::unique_ptr<checks::Crawl> c;
  if (cap > 0) c = std::make_unique<checks::Crawl>(run);
  inspect_pages(db, c.get(), cap, ctx, property, failed);
  // The inspections the crawl holds: this read's and, where it failed, the
  // earlier ones it kept (which its failure's words count).
  const std::int64_t inspected = sources::rows_held(db, SOURCE, "inspection");
  std::size_t probed = probe_listed(db, c.get(), cap, calls, start, failed);
  sources::setting(
      db, "source_gsc",
      property + ", " + ctx.d0 + " to " + ctx.d1 + ": " + format_thousands(pages) +
          " pages with impressions (Google Search Console's top rows only; the queries it "
          "anonymizes are never listed), " +
          format_thousands(inspected) + " URL inspections" + inspection_failure(db) + ", " +
          std::to_string(probed) + " pages not in the crawl asked for their status");
}

}  // namespace zelto::gsc
