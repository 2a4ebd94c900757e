// The link job: one share link made or brought up to date from the link
// spec (its one argument), with the "@LINK" and "@LINKSKIP" lines as it
// goes; its result is the link record without the key, with the address.
//
// The publish job: one locked copy of all the crawls of a site on the share
// service (`zelto publish`), sealed under a fresh key; the address with the
// key is its result alone.
#include <cstdio>

#include "core/errors.h"
#include "frame/job_frame.h"
#include "outputs/pack/pack.h"
#include "share/mirror/mirror.h"
#include "share/share_links/share_links.h"

namespace zelto::bridge {

namespace {

void say(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::int64_t list_size(const Json& pack, const char* k) {
  auto it = pack.find(k);
  return it != pack.end() && it->is_array() ? static_cast<std::int64_t>(it->size()) : 0;
}

}  // namespace

JobOutcome run_link(Job& job) {
  const Words& args = job.args();
  if (args.empty()) throw UsageError("the link job needs the link spec", "link SPEC");
  Json spec = loads(args[0]);
  if (!spec.is_object()) throw Error("The link spec is not a JSON object.");
  return {link::publish(spec, "", say), 0};
}

JobOutcome run_publish(Job& job) {
  const Words& args = job.args();
  if (args.empty()) throw UsageError("the publish job needs a site", "publish HOST");
  const std::string host = link::bare(args[0]);
  if (!mirror::route()) throw Error(std::string(mirror::NO_WAY));
  std::vector<std::string> runs, labels;
  for (const Json& c : link::crawls_of(host)) {
    runs.push_back((job.runs() / c[0].get<std::string>()).string());
    labels.push_back(link::label_of(c[1]));
  }
  if (runs.empty())
    throw Error("There is no finished crawl of " + host + " on this computer to publish.");
  say("STEP 1/2 packing " + std::to_string(runs.size()) + " crawls of " + host);
  pack::Packed packed = pack::pack_site(runs, labels);
  Json result = {{"ok", true},
                 {"crawl_id", packed.record["crawl_id"]},
                 {"crawls", packed.record["crawls"].size()}};
  std::int64_t pages = 0, findings = 0, tickets = 0;
  for (const Json& c : packed.record["crawls"]) {
    pages += list_size(c, "pages");
    findings += list_size(c, "findings");
    tickets += list_size(c, "tickets");
  }
  result["pages"] = pages;
  result["findings"] = findings;
  result["tickets"] = tickets;
  const std::string packed_id = packed.record["crawl_id"].get<std::string>();
  packed.record = Json();
  std::string key = link::secure_random(link::KEY_BYTES);
  std::string blob = link::lock(key, packed.gz, link::TAG);
  packed.gz.clear();
  packed.json.clear();
  // The site's one copy from this computer: publishing again replaces it.
  const std::string bid = pack::blob_id(pack::account_id(), packed_id);
  result["blob_bytes"] = blob.size();
  result["blob_id"] = bid;
  say("STEP 2/2 sending the locked copy");
  if (blob.size() > mirror::piece_max()) {
    throw Error("The locked copy is " + std::to_string(blob.size() / 1000000) +
                " MB, more than the share service takes in one part: publish fewer crawls.");
  }
  try {
    mirror::put(bid, blob, 600);
  } catch (const mirror::Failure& e) {
    throw Error(e.what());
  }
  result["link"] = mirror::link("v", bid, link::key_text(key));
  return {result, 0};
}

}  // namespace zelto::bridge
