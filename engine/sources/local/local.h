// The Local SEO tools: the Local Rank Grid (Google Maps positions of the
// site's business from a grid of points around one location) and the
// Listings Check (each location's Google Business Profile), paid per call
// from the user's own DataForSEO account under a spending cap, through the
// shared client `Calls`, live or through DataForSEO's task queues.
//
// Results are kept per site in <data>/local/<folder>/: grid.json,
// grid-history.jsonl, listings.json (read by the audit's local checks) and
// pending.json (tasks DataForSEO still holds). Every record file is written
// to a temporary file and renamed, and every read-change-write of a site's
// files (history append included) holds the site's lock, so a grid run and
// a collect on one site keep each other's changes.
//
//   bridge -m zelto_local estimate grid --points 49 --searches 2
//   bridge -m zelto_local grid HOST --input FILE [--responses DIR]
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/files.h"
#include "core/http.h"
#include "core/json.h"
#include "sources/client/client.h"

namespace zelto::local {

// ---- module tables ---------------------------------------------------------

inline constexpr std::string_view READ = "November 21, 2026";  // when PRICE was read
const Json& PRICE();   // {"maps": {standard, priority, live}, "business": {standard, priority}}
const Json& QUEUES();  // {"standard": 1, "priority": 2}
inline const std::vector<int> SIZES = {5, 7, 9};
inline constexpr double EARTH_KM = 6371.0;
// Seconds a run waits for queued answers; tests lower it.
inline std::atomic<double> WAIT{90};
inline constexpr std::string_view MAPS = "serp/google/maps";
inline constexpr std::string_view BUSINESS = "business_data/google/my_business_info";

// A command stopped with a message for the user (exit status 1).
class LocalError : public Error {
 public:
  using Error::Error;
};

// ---- record files ------------------------------------------------------------

std::filesystem::path data_dir();
// The site's host as core/site.h reads it, without its port: a business
// listing names its website without one ("shop.example").
std::string bare(const std::optional<std::string>& host);
// The folder name an earlier version kept a site's records under: its
// host alone, port set aside ("127.0.0.1" for 127.0.0.1:41801).
std::string earlier_folder(std::string_view site);
// <data>/local/<the site's key>, created, found where an earlier version
// kept it (core/site.h). Any spelling of the site names it. Throws
// LocalError for a host that names no site.
std::filesystem::path folder(const std::optional<std::string>& host);
Json load(const std::optional<std::string>& host, const std::string& name, Json fallback);
void save(const std::optional<std::string>& host, const std::string& name, const Json& v);
// The written form of the record files: one-space indent, non-ASCII kept.
std::string record_text(const Json& v);
// The site's lock (<folder>/.lock), held across every read-change-write of
// its files.
FileLock site_lock(const std::optional<std::string>& host);
std::string now();
Json latest(const std::optional<std::string>& host);

// ---- estimate ----------------------------------------------------------------

Json estimate(const std::string& kind, long long n, long long searches = 1,
              const std::string& queue = "standard", double cap = 2);
double rounded(double total);

// ---- paid run ----------------------------------------------------------------

class Run {
 public:
  Run(double cap, std::optional<std::filesystem::path> recorded = std::nullopt);
  // The answer's "tasks" on success (an empty list when none), nullopt when
  // the call was refused or failed (a line in errors, unless quiet).
  std::optional<Json> call(const std::string& name, const std::string& path,
                           const std::optional<Json>& body = std::nullopt, bool paid = true,
                           bool quiet = false);
  double cap;
  double spent = 0;
  double dearest = 0;
  std::vector<std::string> errors;
  sources::Calls calls;
  http::Headers hdr;
};

// ---- task queue ----------------------------------------------------------------

// Tag -> the first result object of its task (null when none), in the order
// the answers came; and the references {"id", "tag"} still queued.
struct Asked {
  Json got = Json::object();
  Json left = Json::array();
};
using PendingIds = std::vector<std::pair<std::string, std::string>>;  // id, tag
Asked ask(Run& R, std::string_view api, const Json& tasks, const std::string& queue,
          std::optional<double> wait = std::nullopt);
Asked collect_ids(Run& R, std::string_view api, const PendingIds& ids,
                  std::optional<double> wait = std::nullopt);

// ---- grid --------------------------------------------------------------------

Json grid_points(double lat, double lng, long long size, double spacing_km);
std::string zoom_of(double spacing_km);
// (rank or null, title) of the business among one answer's items.
std::pair<Json, std::string> match(const Json& items, const Json& who);
Json summary(const Json& cells);
Json grid(const std::optional<std::string>& host, const Json& o,
          std::optional<std::filesystem::path> recorded = std::nullopt);
// Stores a finished grid record, its history lines and its queued tasks.
void keep(const std::optional<std::string>& host, const Json& out, const Json& left);
Json grid_identity(const Json& record);

// ---- listings ----------------------------------------------------------------

Json profile_of(const Json& res);
Json listings(const std::optional<std::string>& host, const Json& o,
              std::optional<std::filesystem::path> recorded = std::nullopt);

// ---- collect -----------------------------------------------------------------

Json collect(const std::optional<std::string>& host,
             std::optional<std::filesystem::path> recorded = std::nullopt);

// Numbers as the record files write them: an integer as its digits, a
// fraction in its shortest form (40.0, 4e-05); a text unchanged.
std::string number_text(const Json& v);
// True unless null, false, 0, "", [] or {}.
bool truthy(const Json& v);

}  // namespace zelto::local
