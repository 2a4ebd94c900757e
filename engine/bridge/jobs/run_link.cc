// The link job: one share link made or brought up to date from the link
// spec (its one argument), with the "@LINK" and "@LINKSKIP" lines as it
// goes; its result is the link record without the key, with the address.
//
// The publish job: one locked copy of all the crawls of a site on the share
// service (`zelto publish`), sealed under a fresh key; the address with the
// key is its result alone.
//
// Earlier versions named every site of a host by the host alone, so a copy
// of 127.0.0.1:41801 may still lie under "site-127.0.0.1", the name the
// site 127.0.0.1 itself has. The copy is sealed under a key this computer
// does not keep, so whose it is cannot be read: while this computer holds
// crawls of another site of the host, the host's own copy is never sent
// over one already there, but under a name no site's copy can have.
#include <cstdio>
#include <set>
#include <unordered_set>

#include "core/errors.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "core/name_hash.h"
#include "core/site.h"
#include "folders/runs/runs.h"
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

// The name a host's own copy is sent under beside an earlier copy it may
// not own: a site's copy is "site-" and its key, and no key holds ":".
constexpr std::string_view OWN_NAME = ":own";

// The sites of the same host on another port with crawls on this computer,
// as people read them ("127.0.0.1:41801").
std::vector<std::string> port_sites_of(const std::filesystem::path& runs, const Site& site) {
  std::vector<std::string> out;
  for (const Json& s : runs::sites(runs)) {
    const Site other = site_of(s.value("host", std::string()));
    if (other.host == site.host && !other.port.empty()) out.push_back(other.address());
  }
  return out;
}

// The blob ids of the copies this computer sent (a list in the data
// folder), so that a host's second publish knows its own first copy.
constexpr const char* SENT_RECORD = "published.json";

std::set<std::string> sent_names(const std::filesystem::path& data) {
  std::set<std::string> out;
  std::string text;
  if (!try_read_file(data / SENT_RECORD, text)) return out;
  const Json list = try_parse_json(text);
  if (!list.is_array()) return out;
  for (const Json& n : list)
    if (n.is_string()) out.insert(n.get<std::string>());
  return out;
}

void note_sent(const std::filesystem::path& data, const std::string& bid) {
  std::set<std::string> names = sent_names(data);
  if (!names.insert(bid).second) return;
  write_atomic(data / SENT_RECORD, dumps(Json(names)) + "\n");
}

// The name the copy of `site` goes under: its bundle's own name, unless
// that is a host's name an earlier copy of another site of the host may
// still hold (`note` then says what was done). A copy this computer sent
// itself is its own: it is sent over again.
std::string copy_name(const std::filesystem::path& runs, const std::filesystem::path& data,
                      const std::string& packed_id, const Site& site, std::string& note) {
  if (!site.port.empty()) return packed_id;
  const std::set<std::string> sent = sent_names(data);
  const std::string account = pack::account_id();
  if (sent.contains(pack::blob_id(account, packed_id))) return packed_id;
  const std::string own = packed_id + std::string(OWN_NAME);
  const bool sent_own = sent.contains(pack::blob_id(account, own));
  const std::vector<std::string> others = port_sites_of(runs, site);
  if (others.empty() && !sent_own) return packed_id;
  // No clear answer counts as a copy there: nothing is sent over it. A
  // copy sent under the own name before keeps that name, so its link
  // keeps opening the newest copy.
  const bool clear = mirror::held(pack::blob_id(account, packed_id)) == false;
  if (clear && !sent_own) return packed_id;
  if (clear || others.empty()) return own;
  std::string owners;
  for (const std::string& o : others) owners += (owners.empty() ? "" : " or ") + o;
  note = "A copy named " + packed_id + " was already on the share service and may be the one " +
         owners + " published before sites on one host had copies of their own, so it " +
         "was left as it was and this copy of " + site.address() + " was sent as " + own + ".";
  return own;
}

// The crawls of the site that ran to their end, by the run list's rule.
std::set<std::string> ended_runs(const std::filesystem::path& runs, const std::string& host) {
  std::set<std::string> out;
  const Site site = site_of(host);
  for (const Json& s : runs::sites(runs)) {
    if (site_of(s.value("host", std::string())) != site) continue;
    for (const Json& c : s["crawls"])
      if (runs::ran_to_end(c)) out.insert(c.value("run", std::string()));
  }
  return out;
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
  // Only the crawls that ran to their end go into the copy, and only they
  // are counted: one stopped, cut off or ended by its URL limit would stand
  // beside them as if it were the site.
  const std::set<std::string> ended = ended_runs(job.runs(), host);
  std::vector<std::string> runs, labels;
  std::size_t passed_over = 0;
  for (const Json& c : link::crawls_of(host)) {
    const std::string name = c[0].get<std::string>();
    if (!ended.contains(name)) {
      ++passed_over;
      continue;
    }
    runs.push_back((job.runs() / name).string());
    labels.push_back(link::label_of(c[1]));
  }
  if (runs.empty() && passed_over > 0) {
    throw Error("No crawl of " + host + " on this computer ran to its end (" +
                std::to_string(passed_over) + (passed_over == 1 ? " was" : " were") +
                " stopped, cut off or ended by a limit, or their checks did not run): crawl the "
                "site again, then publish it.");
  }
  if (runs.empty())
    throw Error("There is no finished crawl of " + host + " on this computer to publish.");
  say("STEP 1/2 packing " + std::to_string(runs.size()) +
      (runs.size() == 1 ? " crawl" : " crawls") + " of " + host);
  pack::Packed packed = pack::pack_site(runs, labels);
  Json result = {{"ok", true},
                 {"crawl_id", packed.record["crawl_id"]},
                 {"crawls", packed.record["crawls"].size()}};
  std::int64_t findings = 0, tickets = 0;
  // The site's URLs: a page every crawl fetched is one URL of the site, not
  // one for each crawl.
  NameSet urls;
  for (const Json& c : packed.record["crawls"]) {
    const Json pages = c.value("pages", Json::array());
    for (const Json& p : pages.is_array() ? pages : Json::array()) {
      const Json url = p.is_object() ? p.value("url", Json(nullptr)) : Json(nullptr);
      urls.insert(url.is_string() ? url.get<std::string>() : dumps(url));
    }
    findings += list_size(c, "findings");
    tickets += list_size(c, "tickets");
  }
  result["pages"] = static_cast<std::int64_t>(urls.size());
  result["findings"] = findings;
  result["tickets"] = tickets;
  const std::string packed_id = packed.record["crawl_id"].get<std::string>();
  packed.record = Json();
  std::string key = link::secure_random(link::KEY_BYTES);
  std::string blob = link::lock(key, packed.gz, link::TAG);
  packed.gz.clear();
  packed.json.clear();
  // The site's one copy from this computer: publishing again replaces it.
  std::string note;
  const std::string name = copy_name(job.runs(), job.data(), packed_id, site_of(host), note);
  const std::string bid = pack::blob_id(pack::account_id(), name);
  if (!note.empty()) result["note"] = note;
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
  note_sent(job.data(), bid);
  result["link"] = mirror::link("v", bid, link::key_text(key));
  return {result, 0};
}

}  // namespace zelto::bridge
