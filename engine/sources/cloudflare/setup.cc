// Turning the crawler logs on for a host: the R2 bucket, the zone's Logpush
// job of the crawler requests (proving ownership of the bucket when
// Cloudflare asks), and the host's state entry.

#include "cloudflare.h"
#include "core/clock.h"
#include "core/regex.h"
#include "core/text.h"

namespace zelto::cloudflare {
namespace {

constexpr std::size_t kLongestFilter = 1000;

// Only the message is lowered, so `word` must be given in lower case.
bool says(const CFError& e, std::string_view word) {
  return ascii_lower(e.what()).find(word) != std::string::npos;
}

// The output options are what the pull expects: ndjson puts one record on a line for
// write_lines(), and rfc3339 is the time format web_time() parses. The name and the dataset are
// what existing_job() finds the job by, so a change to either would make the next setup create a
// second job.
Json job_body(const std::string& destination) {
  return {{"name", JOB_NAME},
          {"dataset", "http_requests"},
          {"enabled", true},
          {"destination_conf", destination},
          {"filter", filter()},
          {"output_options",
           {{"output_type", "ndjson"}, {"field_names", FIELDS}, {"timestamp_format", "rfc3339"}}},
          {"max_upload_interval_seconds", 300}};
}

// The first job with both the name and the dataset is taken; its destination and filter are not
// compared. An answer that is no list counts as no job.
std::optional<Json> existing_job(const std::string& zone_id) {
  Json jobs = api("GET", "/zones/" + zone_id + "/logpush/jobs");
  if (!jobs.is_array()) return std::nullopt;
  for (const auto& j : jobs)
    if (j.is_object() && j.value("name", Json()) == JOB_NAME &&
        j.value("dataset", Json()) == "http_requests")
      return j;
  return std::nullopt;
}

// The new job; when Cloudflare asks, the bucket's ownership is proved once
// with the challenge it drops there.
Json create_job(const Json& zone, const std::pair<std::string, std::string>& keys,
                const std::string& destination) {
  const std::string zone_id = zone.at("zone_id").get<std::string>();
  const std::string jobs = "/zones/" + zone_id + "/logpush/jobs";
  Json body = job_body(destination);
  try {
    return api("POST", jobs, body);
  } catch (const CFError& e) {
    // Only a refusal that speaks of ownership leads to the proof below; any other goes to the
    // caller.
    if (!says(e, "ownership")) throw;
  }
  // This makes Cloudflare write a challenge file to the destination and name it in the answer.
  // Reading that file back with the R2 keys is the proof.
  Json proof = api("POST", "/zones/" + zone_id + "/logpush/ownership",
                   Json{{"destination_conf", destination}});
  // Leading slashes are dropped because the path built below adds its own.
  std::string file = proof.at("filename").get<std::string>();
  while (file.starts_with("/")) file.erase(0, 1);
  auto bytes = r2_get(zone.at("account_id").get<std::string>(), keys.first, keys.second,
                      "/" + std::string(BUCKET) + "/" + file);
  // The challenge is sent on as a JSON string, which must be valid UTF-8.
  if (!is_valid_utf8(bytes))
    throw CFError(
        "The ownership challenge Cloudflare left in the bucket is not text; set the "
        "logs up again.");
  // The same job is sent again with the challenge added, without the white space around it. A
  // second refusal is not caught, so there is no endless retry.
  body["ownership_challenge"] = strip(bytes);
  return api("POST", jobs, body);
}

}  // namespace

// line() reads the records by these names, all but CacheCacheStatus; a name dropped here would
// reach it as an absent field.
const std::vector<std::string> FIELDS = {"ClientIP",
                                         "ClientRequestHost",
                                         "ClientRequestMethod",
                                         "ClientRequestURI",
                                         "ClientRequestProtocol",
                                         "ClientRequestReferer",
                                         "ClientRequestUserAgent",
                                         "EdgeResponseStatus",
                                         "EdgeResponseBytes",
                                         "EdgeStartTimestamp",
                                         "CacheCacheStatus"};

// Each word is looked for anywhere in the user agent, so "Claude-" takes in every agent whose name
// starts that way. In compact JSON a clause is 65 bytes plus its word, so these twelve fill about
// 940 of the 1000 bytes filter() allows, and one more word would make it throw.
const std::vector<std::string> BOTS = {
    "Googlebot",     "Google-InspectionTool", "bingbot",   "GPTBot",
    "OAI-SearchBot", "ChatGPT-User",          "ClaudeBot", "Claude-",
    "PerplexityBot", "Perplexity-User",       "Applebot",  "DuckDuckBot"};

const std::string& filter() {
  // Built at the first call and then kept. If the length test throws, nothing is kept and the next
  // call tries again.
  static const std::string text = [] {
    Json any = Json::array();
    for (const auto& word : BOTS)
      any.push_back({{"key", "ClientRequestUserAgent"}, {"operator", "contains"}, {"value", word}});
    auto t = dumps(Json{{"where", {{"or", any}}}}, {.compact = true});
    if (t.size() > kLongestFilter)
      throw Error("The Logpush filter of the crawler words is longer than Cloudflare takes.");
    return t;
  }();
  return text;
}

// {DATE} stays as written: Logpush puts the day in its place, which gives the eight-digit folders
// that folders_in_window() picks from. The text holds the secret key and must stay out of
// messages.
std::string destination(std::string_view account, std::string_view key_id, std::string_view secret,
                        std::string_view prefix) {
  return "r2://" + std::string(BUCKET) + "/" + std::string(prefix) +
         "/{DATE}?account-id=" + std::string(account) + "&access-key-id=" + std::string(key_id) +
         "&secret-access-key=" + std::string(secret);
}

Json setup(std::string_view host_text) {
  cache_dir(host_text);  // refuses a spelling that names no site
  // Keeps using the name an existing entry already has, so a second setup updates that entry.
  std::string host = entry_name(load_state(), host_text);
  auto tok = token();
  Json check = verify();
  if (!check.value("ok", false))
    throw CFError("The Cloudflare token is " + check.value("status", Json()).dump() +
                  ", not active; make a new one in Cloudflare and save it in Connections.");
  Json zone = zone_of(zone_host(host_text));
  auto keys = r2_keys(tok, check.value("id", std::string()));
  const std::string account = zone.at("account_id").get<std::string>();
  try {
    api("POST", "/accounts/" + account + "/r2/buckets", Json{{"name", BUCKET}});
  } catch (const CFError& e) {
    // A bucket that exists already is no failure, so setup can be run again.
    if (!says(e, "exist")) throw;
  }
  static const Regex unsafe("[^a-z0-9.-]");
  // The prefix comes from the zone, not the host, because the hosts of a zone share one job;
  // line() later picks each host's records. Any other character becomes "-", as in "my_zone.com"
  // to "my-zone.com".
  std::string prefix = unsafe.sub("-", zone.at("zone").get<std::string>());
  const std::string zone_id = zone.at("zone_id").get<std::string>();
  auto job = existing_job(zone_id);
  if (!job) job = create_job(zone, keys, destination(account, keys.first, keys.second, prefix));
  Json job_id = job->at("id");

  // Taken after the API requests, so others do not wait for the network; the state is then read
  // afresh under the lock.
  StateLock lock;
  Json state = load_state();
  Json entry = state.value(host, Json::object());
  if (!entry.is_object()) entry = Json::object();
  Json since = entry.value("since", Json());
  // An earlier start is kept; a missing, zero or non-numeric one becomes the present time.
  if (!since.is_number() || since.get<double>() == 0) since = now();
  // Only the zone's keys and those set below are replaced, so others such as last_pull survive.
  // download() later takes account_id, bucket and prefix from this entry.
  for (const auto& [k, v] : zone.items()) entry[k] = v;
  entry["job_id"] = job_id;
  entry["bucket"] = BUCKET;
  entry["prefix"] = prefix;
  entry["since"] = since;
  state[host] = entry;
  save_state(state);
  return {{"ok", true},       {"host", host},   {"zone", zone["zone"]}, {"plan", zone["plan"]},
          {"job_id", job_id}, {"since", since}, {"bots", BOTS}};
}

}  // namespace zelto::cloudflare
