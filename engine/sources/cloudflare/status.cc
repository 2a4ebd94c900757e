// Whether a host's crawler requests are being logged, and turning that
// logging off.
#include "cloudflare.h"
#include "core/text.h"

namespace zelto::cloudflare {
namespace {

// Reports on one host's logging from its saved entry and its live Logpush job, and undoes both
// when logging is turned off. Either action first finds the name the entry is kept under, then
// builds the job's API path from the ids in it; with no entry it answers ok and stops. Removal
// holds the state lock from load to save and deals with the job before the entry.
Json entry_of(const Json& state, const std::string& host) {
  Json e = state.value(host, Json::object());
  return e.is_object() ? e : Json::object();
}

std::string job_path(const Json& entry, const std::string& host) {
  if (!entry.contains("zone_id") || !entry.contains("job_id"))
    throw Error("The Cloudflare state of " + host +
                " has no zone or Logpush job; turn the logs off and set them up again.");
  // Ids may be saved as text or numbers. Text is taken bare because dump would add quotes: zone
  // "z1" and job 42 give /zones/z1/logpush/jobs/42.
  auto id = [](const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); };
  return "/zones/" + id(entry["zone_id"]) + "/logpush/jobs/" + id(entry["job_id"]);
}

// Whether another host of the zone logs through the same Logpush job.
bool shared(const Json& state, const std::string& host, const Json& entry) {
  for (const auto& [other, e] : state.items()) {
    if (other == host || !e.is_object()) continue;
    // The entry passed in must hold both ids, as a const Json may not be indexed by an absent
    // member. The caller's earlier job_path call ensures that by throwing.
    if (e.value("zone_id", Json()) == entry["zone_id"] &&
        e.value("job_id", Json()) == entry["job_id"])
      return true;
  }
  return false;
}

// A folder that cannot be opened counts as 0, and an error on the way ends the walk with the count
// so far.
std::int64_t files_in(const std::filesystem::path& folder) {
  std::error_code ec;
  std::int64_t n = 0;
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec))
    n += !it->is_directory();
  return n;
}

}  // namespace

Json status(std::string_view host_text) {
  const Json state = load_state();
  const std::string host = entry_name(state, host_text);
  Json entry = entry_of(state, host);
  if (entry.empty()) return {{"ok", true}, {"set", false}, {"host", host}};
  auto path = job_path(entry, host);
  if (!entry.contains("zone"))
    throw Error("The Cloudflare state of " + host +
                " names no zone; turn the logs off and set them up again.");
  Json job = api("GET", path);
  auto of = [&](const char* k) { return job.is_object() ? job.value(k, Json()) : Json(); };
  return {{"ok", true},
          {"set", true},
          {"host", host},
          {"zone", entry["zone"]},
          {"enabled", of("enabled")},
          {"last_complete", of("last_complete")},
          {"last_error", of("last_error")},
          {"error_message", of("error_message")},
          {"since", entry.value("since", Json())},
          {"last_pull", entry.value("last_pull", Json())},
          {"files", host.empty() ? 0 : files_in(cache_dir(host_text))}};
}

Json remove(std::string_view host_text) {
  StateLock lock;
  Json state = load_state();
  const std::string host = entry_name(state, host_text);
  Json entry = entry_of(state, host);
  if (entry.empty()) return {{"ok", true}, {"removed", false}};
  auto path = job_path(entry, host);
  // A job that another entry also uses keeps running; only this host's entry goes.
  if (!shared(state, host, entry)) {
    try {
      api("DELETE", path);
    } catch (const CFError& e) {
      // A job already gone counts as deleted. Any other error leaves before the erase, so the
      // entry keeps its ids for another try.
      if (ascii_lower(e.what()).find("not found") == std::string::npos) throw;
    }
  }
  state.erase(host);
  save_state(state);
  return {{"ok", true},
          {"removed", true},
          {"kept", "the bucket " + entry.value("bucket", std::string()) +
                       " in Cloudflare and the files on this computer"}};
}

}  // namespace zelto::cloudflare
