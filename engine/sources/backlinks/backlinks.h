// Backlink metrics of a crawl's pages from one provider the user chose
// (Ahrefs, Majestic, Moz or Semrush), asked with the user's own key: the
// URLs picked by link score, asked batch by batch through the provider's
// adapter, stored as the crawl's backlink rows (source_rows, source
// "backlinks") with one run record (settings row "backlinks").
//
//   bridge -m zelto_backlinks RUN --provider ahrefs|majestic|moz|semrush [--limit N]
//
// Progress lines "@BL\t<done>\t<selected>"; the last line is the job summary
// {"provider", "name", "urls", "found", "of", "seconds"}. Messages name the
// provider or the API host, never an address: Majestic and Semrush carry
// the key in the query string, as their APIs document.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/http.h"
#include "core/json.h"

namespace zelto::backlinks {

struct Provider {
  std::string_view id, item, name, rating;
};
extern const std::vector<Provider> PROVIDERS;
const Provider* provider_named(std::string_view id);

// URLs handed to one adapter call.
int batch_of(std::string_view id);

// The error that ends the job: its text is the one line on standard error.
class JobEnd : public Error {
 public:
  using Error::Error;
};

using Pause = std::function<void(double seconds)>;
void sleep_pause(double seconds);

// One provider request: a POST of `data` as JSON when given, else a GET; at
// most 3 tries, 429/500/502/503 tried again after 5 and then 10 seconds, no
// answer after 5; the body as text (U+FFFD for bad bytes). Throws JobEnd
// "<code> from <host>: <body>" or "no answer from <host>: <error>".
std::string call(const std::string& url, const std::optional<Json>& data = std::nullopt,
                 const http::Headers& headers = {}, double timeout = 60,
                 const Pause& pause = sleep_pause);

// URL to metrics record ("rating", the provider's own fields, "refdomains",
// "backlinks"), in the order made.
using Metrics = std::vector<std::pair<std::string, Json>>;
using Adapter = Metrics (*)(const std::string& key, const std::vector<std::string>& urls);
Metrics ahrefs(const std::string& key, const std::vector<std::string>& urls);
Metrics moz(const std::string& key, const std::vector<std::string>& urls);
Metrics majestic(const std::string& key, const std::vector<std::string>& urls);
Metrics semrush(const std::string& key, const std::vector<std::string>& urls);
Adapter fetch_of(std::string_view id);

// The providers' addresses (settings of the endpoint table).
std::string ahrefs_address();
std::string moz_address();
std::string majestic_address();
std::string semrush_address();

// The URLs to ask about, in order, and the candidate count.
std::pair<std::vector<std::string>, long long> pick_urls(const std::string& run, long long limit);

// The job over the run folder `run`: the lines go to `line` (progress, then
// the summary's JSON text last); gives the summary. Throws JobEnd.
Json job(const std::string& run, const std::string& provider, long long limit,
         const std::function<void(const std::string&)>& line);

}  // namespace zelto::backlinks

extern "C" int zelto_main(int argc, char** argv);
