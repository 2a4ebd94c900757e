// Publishing a link: each property's crawls packed and sealed, the chosen
// files sealed and stored piece by piece, the index stored last, the parts of
// the earlier version deleted after it, and the record saved.
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "core/clock.h"
#include "core/digest.h"
#include "core/numbers.h"
#include "folders/secrets/secrets.h"
#include "outputs/pack/pack.h"
#include "share/mirror/mirror.h"
#include "share_links.h"
#include "values.h"

namespace zelto::link {

namespace fs = std::filesystem;

namespace {

using values::empty;
using values::member;

// Turns a spec into a stored link. publish() settles the id and key, then site_entry() packs and
// seals the crawls of each property and file_entries() its wanted files. All uploads go through
// Publish::put(), whose stored list becomes the record's parts and decides which old parts may go.
// The order matters: the key is kept before any upload, the parts are stored before the index that
// names them, and old parts are deleted after it, so an update that stops early leaves the earlier
// index with the parts it names.
void print_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Joins the fields of one progress line with tabs, so {"@LINK", "1", "3", "packing a"} becomes
// four columns.
std::string tabbed(std::initializer_list<std::string> fields) {
  std::string out;
  for (const auto& f : fields) out += (out.empty() ? "" : "\t") + f;
  return out;
}

std::size_t count(const Json& v) {
  return v.is_array() ? v.size() : 0;
}

// One publish: the link's identity, its route limits and what it stored.
struct Publish {
  std::string id;
  std::string key;
  std::int64_t round = 0;
  std::uint64_t piece = 0;
  Json stored = Json::array();
  Say say;

  // Part names of an update carry its round, so nothing the earlier index
  // names is overwritten before the new index is stored.
  std::string part(const std::string& name) const {
    // A new link has round 0 and plain names; its second update gives "site:a.com#2". The index
    // does not go through here, since its name has to stay the same.
    return round == 0 ? name : name + "#" + std::to_string(round);
  }

  // Checks the size after sealing, against the smaller of the route's limit and MAX_PART. The id
  // is added to stored only once the upload succeeded, so the list never names a part that failed.
  // The mirror's own exception is rethrown as this namespace's Failure with the same text.
  void put(const std::string& bid, std::string& d) {
    std::uint64_t limit = std::min<std::uint64_t>(mirror::piece_max(), MAX_PART);
    if (d.size() > limit) {
      throw Failure("One part of this link is " +
                    format_thousands(static_cast<std::int64_t>(d.size() / 1000000)) +
                    " MB, past the " + std::to_string(limit >> 20) +
                    " MB a part may hold: share fewer crawls of that property.");
    }
    try {
      mirror::put(bid, d, PUT_SECONDS);
    } catch (const mirror::Failure& e) {
      throw Failure(e.what());
    }
    stored.push_back(bid);
  }
};

// Candidates are what could be carried and wanted is what the spec asked for; a file needs to be
// in both. A file over MAX_FILE is reported and skipped, and the rest of the link goes on.
Json file_entries(Publish& p, const std::string& host, const Json& candidates,
                  const std::set<std::string>& wanted, const std::string& step,
                  const std::string& of) {
  Json entries = Json::array();
  for (const Json& c : candidates) {
    const std::string path = c["path"].get<std::string>();
    if (!wanted.count(path)) continue;
    const std::string name = c["name"].get<std::string>();
    if (c["bytes"].get<std::uint64_t>() > MAX_FILE) {
      p.say(tabbed({"@LINKSKIP", name, "over 2 GB, too big to unlock in a browser"}));
      continue;
    }
    p.say(tabbed({"@LINK", step, of, "locking " + name}));
    Json blobs = Json::array();
    seal_file_in_pieces(path, p.key, p.piece, [&](std::string& piece, int n) {
      // The piece number is part of the name, so each piece gets its own id: piece n of /x/a.pdf
      // in round 2 is "file:/x/a.pdf#2:n". The list in blobs keeps the order in which the pieces
      // were sealed.
      std::string bid = blob_id(p.id, p.part("file:" + path) + ":" + std::to_string(n));
      p.put(bid, piece);
      blobs.push_back(bid);
    });
    entries.push_back({{"name", name},
                       {"kind", c["kind"]},
                       {"bytes", c["bytes"]},
                       {"at", c["at"]},
                       {"blob", blobs[0]},
                       {"blobs", blobs}});
  }
  (void)host;
  return entries;
}

// The run files of the chosen runs, then the files the spec names by path.
Json candidates_of(const std::string& host, const std::vector<std::string>& runs,
                   const Json& files) {
  // Run files travel from the runs and downloads folders only, like files named by path.
  Json out = Json::array();
  std::set<std::string> known;
  for (Json& f : files_of(runs)) {
    // The path is marked as known even when it may not travel, so the loop below does not take up
    // the same file again.
    known.insert(f["path"].get<std::string>());
    if (may_carry(f["path"].get<std::string>())) out.push_back(std::move(f));
  }
  if (!files.is_array()) return out;
  for (const Json& f : files) {
    // A file named in the spec belongs to one host; without this test each property of the link
    // would list it.
    if (!f.is_object() || bare(member(f, "host")) != host) continue;
    const Json& p = member(f, "path");
    if (!p.is_string() || p.get<std::string>().empty()) continue;
    const std::string path = p.get<std::string>();
    if (known.count(path) || !may_carry(path)) continue;
    known.insert(path);
    // These files have no files.json entry, so size and time come from the disk. The time joins
    // seconds and nanoseconds: 100 s and 500000000 ns give 100.5.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;
    out.push_back({{"run", ""},
                   {"path", path},
                   {"name", fs::path(path).filename().string()},
                   {"kind", kind_of_path(path)},
                   {"bytes", static_cast<std::int64_t>(st.st_size)},
                   {"at", static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9}});
  }
  return out;
}

// Stores one property and returns its entry for the index. The caller passes only properties with
// at least one run, which crawls.at(0) below depends on.
Json site_entry(Publish& p, const Json& site, const std::string& step, const std::string& of,
                const Json& quoril, const Json& files, const std::set<std::string>& wanted) {
  const std::string host = site["host"].get<std::string>();
  std::vector<std::string> runs, paths, labels;
  for (const Json& r : site["runs"]) {
    const std::string run = r.get<std::string>();
    // The run name stands in when no crawl in the list matches. paths and labels grow together, so
    // position i means the same crawl in both.
    std::string label = run;
    for (const Json& c : site["all"]) {
      if (c["run"] == run) {
        label = c["label"].get<std::string>();
        break;
      }
    }
    runs.push_back(run);
    paths.push_back((settings().runs / run).string());
    labels.push_back(label);
  }
  pack::Packed packed = pack::pack_site(paths, labels);
  const std::string site_bid = blob_id(p.id, p.part("site:" + host));
  {
    std::string sealed = lock(p.key, packed.gz, TAG);
    // The packed text can be large, so it is released before the upload starts, and the block ends
    // the life of the sealed copy before any file is read. clear() alone may keep the memory.
    packed.gz.clear();
    packed.gz.shrink_to_fit();
    packed.json.clear();
    packed.json.shrink_to_fit();
    p.put(site_bid, sealed);
  }
  const Json& crawls = packed.record["crawls"];
  // The figures below describe only the first chosen crawl, which is the newest one for "latest"
  // and "all".
  const Json& first = crawls.at(0);
  std::int64_t html = 0, must_fix = 0, review = 0;
  for (const Json& pg :
       member(first, "pages").is_array() ? member(first, "pages") : Json::array()) {
    const Json& ct = member(pg, "content_type");
    const std::string type = ct.is_string() ? ct.get<std::string>() : std::string();
    // Counts pages answered with 200 whose type contains "html", so "text/html; charset=utf-8"
    // counts and a PDF or a redirect does not.
    if (member(pg, "status") == 200 && type.find("html") != std::string::npos) ++html;
  }
  for (const Json& t :
       member(first, "tickets").is_array() ? member(first, "tickets") : Json::array()) {
    // Closed tickets are left out of both figures; an open one counts by its severity, "fail" or
    // "review", and under neither for any other value.
    if (member(t, "state") != "open") continue;
    if (member(t, "severity") == "fail") ++must_fix;
    if (member(t, "severity") == "review") ++review;
  }
  Json listed = Json::array();
  for (std::size_t i = 0; i < labels.size() && i < crawls.size(); ++i)
    listed.push_back({{"label", labels[i]}, {"fetched_on", member(crawls[i], "fetched_on")}});
  Json entry = {{"host", host},
                {"blob", site_bid},
                {"crawls", listed},
                {"urls", count(member(first, "pages"))},
                {"html", html},
                {"flags", count(member(first, "findings"))},
                {"must_fix", must_fix},
                {"review", review},
                {"quoril", quoril_of(host, quoril)}};
  Json candidates = candidates_of(host, runs, files);
  // crawls and first refer into this record, so it can be emptied only after their last use above.
  // Doing it here frees it before the files are sealed.
  packed.record = Json();
  entry["files"] = file_entries(p, host, candidates, wanted, step, of);
  return entry;
}

}  // namespace

std::string mirror() {
  return mirror::base();
}

// Tells whether there is a route to the mirror at all; off() and publish() both ask before they
// send anything.
bool token() {
  return mirror::route().has_value();
}

// A failed request becomes status 0 instead of an exception. off() treats that as a failure, while
// publish() ignores it, as a leftover part does not break the updated link.
int delete_blob(std::string_view bid) {
  try {
    return mirror::remove(bid);
  } catch (const mirror::Failure&) {
    return 0;
  }
}

Json publish(const Json& spec, const std::string& volume, const Say& say_given) {
  Publish p;
  p.say = say_given ? say_given : Say(print_line);
  if (!token()) throw Failure(std::string(mirror::NO_WAY));
  // HEADROOM is taken off the route's limit because put() measures a piece after sealing. A
  // configured size of 0 or less is raised to 1, so a piece is never empty by setting.
  p.piece = std::min<std::uint64_t>(
      mirror::piece_max() - HEADROOM,
      static_cast<std::uint64_t>(std::max<std::int64_t>(settings().piece, 1)));
  Resolved r = resolve(spec);
  Json quoril = empty(member(spec, "quoril")) ? Json::object() : member(spec, "quoril");
  std::set<std::string> wanted;
  const Json& files = member(spec, "files");
  if (files.is_array()) {
    for (const Json& f : files) {
      const Json& path = member(f, "path");
      if (path.is_string() && !path.get<std::string>().empty())
        wanted.insert(path.get<std::string>());
    }
  }
  std::size_t total = 0;
  for (const Json& s : r.sites) total += s["runs"].size();
  // Checked before the key is made and before anything is uploaded, so a spec without crawls
  // leaves no trace.
  if (total == 0) throw Failure("Choose at least one crawl to share.");

  Json rs = records();
  if (!rs.is_array())
    throw Error("links.json does not hold a list of links, so it was left as it is.");
  // Points into rs, which therefore has to stay alive and unchanged until the end of the function.
  const Json* earlier = nullptr;
  const Json& asked = member(spec, "id");
  for (const Json& rec : rs) {
    if (!rec.is_object())
      throw Error("links.json holds an entry that is not a link, so it was left as it is.");
    // The first match wins, but the loop runs on so that a malformed entry anywhere in the list
    // stops the work before an upload. An id without a match leads to a new link.
    if (!earlier && !empty(asked) && member(rec, "id") == asked) earlier = &rec;
  }
  if (earlier) {
    p.id = member(*earlier, "id").get<std::string>();
    std::optional<std::string> text;
    try {
      // A store that throws is treated like one without the key: the record's own key field is
      // tried next, and only when that gives nothing does the update stop.
      text = secrets::secret_get(key_item(p.id));
    } catch (const std::exception&) {
    }
    if ((!text || text->empty()) && member(*earlier, "key").is_string())
      text = member(*earlier, "key").get<std::string>();
    if (!text || text->empty())
      throw Failure(
          "The key of this link is no longer in the secret store, so it cannot be "
          "updated under the same address: make a new link instead.");
    p.key = key_bytes(*text);
    const Json& round = member(*earlier, "round");
    // A record without a whole-number round counts as 0, so its first update is round 1 and its
    // part names differ from the plain ones.
    p.round = (round.is_number_integer() ? round.get<std::int64_t>() : 0) + 1;
  } else {
    p.id = hex(secure_random(8));
    p.key = secure_random(KEY_BYTES);
    // The key is kept before the first upload. The other way round, a failing store would leave
    // parts online under a key that no later update could find.
    if (!secrets::secret_set(key_item(p.id), key_text(p.key), "Zelto share link " + p.id)) {
      throw Failure(
          "The key of the new link could not be kept in the secret store, so nothing "
          "was shared: check that the desktop keyring is open, then try again.");
    }
  }

  const std::string of = std::to_string(total + 1);
  Json entries = Json::array();
  std::size_t step = 0;
  for (const Json& s : r.sites) {
    if (s["runs"].empty()) continue;
    ++step;
    p.say(tabbed({"@LINK", std::to_string(step), of, "packing " + s["host"].get<std::string>()}));
    entries.push_back(site_entry(p, s, std::to_string(step), of, quoril, files, wanted));
  }
  p.say(tabbed({"@LINK", of, of, "locking the index"}));
  Json index = {{"format", std::string(TAG)},
                {"portfolio", true},
                {"name", r.title},
                {"packed_on", now_said()},
                {"made_with", volume.empty() ? std::string("Zelto") : "Zelto " + volume},
                {"sites", entries}};
  // Made from the link's id and a fixed name without the round, so an update overwrites the same
  // blob and the address people already have stays valid.
  const std::string index_bid = blob_id(p.id, "index");
  {
    std::string sealed = lock(p.key, pack::gzip9(pack::serialise(index)), TAG);
    p.put(index_bid, sealed);
  }
  const std::string address = mirror() + "/v/" + index_bid;

  // The index has the same id in the old and the new parts, so without this set the cleanup would
  // delete the index just stored and the link with it.
  std::set<std::string> now_stored;
  for (const Json& b : p.stored) now_stored.insert(b.get<std::string>());
  if (earlier && member(*earlier, "parts").is_array()) {
    for (const Json& b : (*earlier)["parts"])
      if (b.is_string() && !now_stored.count(b.get<std::string>()))
        delete_blob(b.get<std::string>());
  }

  const Json& created_before = earlier ? member(*earlier, "created") : Json();
  // An update keeps the first creation time; a new link, or a record without a numeric one, gets
  // the present time.
  double created =
      !empty(created_before) && created_before.is_number() ? created_before.get<double>() : now();
  double updated = now();
  Json kept = Json::object();
  // Keeps the choices of the spec with the record, but not its id and title, which have their own
  // fields there.
  for (const char* k : {"portfolio", "hosts", "crawls", "quoril", "files"}) {
    const Json& v = member(spec, k);
    kept[k] = v;
  }
  Json sites = Json::array();
  std::size_t crawls = 0, carried = 0;
  for (const Json& e : entries) {
    sites.push_back(e["host"]);
    crawls += e["crawls"].size();
    carried += e["files"].size();
  }
  Json record = {{"id", p.id},         {"title", r.title},   {"link", address}, {"parts", p.stored},
                 {"created", created}, {"updated", updated}, {"spec", kept},    {"sites", sites},
                 {"crawls", crawls},   {"files", carried},   {"round", p.round}};
  // Drops the record with this id, if there is one, and appends the new one, so an updated link
  // moves to the end of the list. Inside the lambda, now is the list and hides the clock function,
  // which is why the times are taken before.
  change_records([&](Json& now) {
    Json next = Json::array();
    for (const Json& rec : now)
      if (member(rec, "id") != p.id) next.push_back(rec);
    next.push_back(record);
    now = std::move(next);
  });

  Json result = Json::object();
  for (const auto& [k, v] : record.items()) result[k] = v;
  // The key is added only to the result: the record saved above holds the bare address. A browser
  // does not send the part after "#" to the server, so the key stays out of the request for the
  // page.
  result["link"] = address + "#" + key_text(p.key);
  result["updated_link"] = earlier != nullptr;
  return result;
}

}  // namespace zelto::link
