/*
 * Turns the state of a running crawl into report lines and stops the crawl when disk space runs
 * low. Newly recorded URLs are counted per growth key through met(), and grow_report() subtracts
 * the previous snapshot from those counts, adds what the database still has queued and prints the
 * largest groups. Off-site files go into one process-wide tally that joins the account report.
 * disk_report() runs on its own interval and signals a stop through two flags set in a fixed
 * order.
 */
#include "crawl_reports.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "address/scope.h"
#include "address/url.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/numbers.h"
#include "core/regex.h"
#include "core/text.h"
#include "growth.h"
#include "net/fetch_limits.h"
#include "store/safe_out.h"

namespace zelto::crawl {

namespace fs = std::filesystem;

namespace {

// An interval read when a crawl starts: a decimal number, or the fallback
// when the variable is unset or empty.
double env_seconds(const char* name, double fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  double d = std::strtod(v, &end);
  while (end && *end == ' ') ++end;
  // Trailing spaces are accepted, but "30s" leaves an "s" unread and throws, so a mistyped
  // interval is reported rather than replaced by the fallback.
  if (end == v || (end && *end)) {
    throw Error(std::string("The environment variable ") + name + " is \"" + v +
                "\", which is not a number of seconds; set it to a number such as 30 or unset "
                "it.");
  }
  return d;
}

// The extension must end the address or stand before a query: "app.js?v=2" matches, "data.json"
// does not.
const Regex& off_files() {
  static const Regex re(R"(\.(css|m?js|woff2?|ttf|otf|eot)(\?|$))", Regex::IGNORECASE);
  return re;
}

Json sorted_flags(const std::set<std::string>& flags) {
  Json a = Json::array();
  for (const auto& f : flags) a.push_back(f);  // std::set is already sorted
  return a;
}

std::string line_json(const Json& j) {
  return dumps(j);
}

}  // namespace

// The keys are lower case, so an extension has to be lowered before the lookup. One that is not
// listed, such as a font's, ends up in the group "other".
const std::map<std::string, std::string> RES_KIND = {
    {"jpg", "images"},  {"jpeg", "images"}, {"png", "images"},  {"gif", "images"},
    {"webp", "images"}, {"avif", "images"}, {"svg", "images"},  {"ico", "images"},
    {"bmp", "images"},  {"tif", "images"},  {"tiff", "images"}, {"css", "css"},
    {"js", "js"},       {"mjs", "js"},      {"pdf", "pdf"}};

Growth Growth::start() {
  Growth g;
  // Backdating shortens the wait for the first report: of the default 60 seconds only 20 are left.
  g.at = now() - 40;
  g.every = env_seconds("ZELTO_GROW_SECS", 60);
  return g;
}

void Growth::met(const std::string& u, const std::string& url_kind, long long d) {
  met(Address{u, split_url(u)}, url_kind, d);
}

// Flags pile up over all URLs of a key, the kind is that of the latest one, and the example stays
// the first one met.
void Growth::met(const Address& a, const std::string& url_kind, long long d) {
  std::string k = grow_key(a, url_kind);
  found.add(k);
  kind[k] = url_kind;
  depth.raise(k, d);
  auto words = grow_flags(a, d, url_kind == "html");
  flags[k].insert(words.begin(), words.end());
  ex.try_emplace(k, a.text);
}

Offsite& offsite_tally() {
  static Offsite o;
  return o;
}

void register_offsite(const std::string& u) {
  Offsite& o = offsite_tally();
  // The cap is on distinct addresses; once it is reached, further ones are left out of the counts
  // and the host list too.
  if (o.urls.size() >= Offsite::MAX || o.urls.count(u)) return;
  // A match as a file rules out the image test, so no address is counted twice.
  bool file = off_files().search(u).has_value();
  bool image = !file && IMG_RX.search(u).has_value();
  if (!file && !image) return;
  SplitUrl parts;
  try {
    parts = split_url(u);
  } catch (const UrlError&) {
    return;
  }
  // Nothing is counted until the address has been split, so files plus images equals the size of
  // urls.
  o.urls.insert(u);
  (file ? o.files : o.images) += 1;
  o.hosts.add(parts.authority);
}

void grow_report(Growth& g, Acct& a, Store& st) {
  double t = now();
  double secs = t - g.at;
  g.at = t;
  Tally fresh, got;
  // Only growth since the previous report counts as new: a key found 100 times then and 120 times
  // now gives 20, and one that did not grow is left out.
  for (const auto& [k, v] : g.found.items())
    if (v - g.was_found.get(k) > 0) fresh.add(k, v - g.was_found.get(k));
  for (const auto& [k, v] : g.got.items())
    if (v - g.was_got.get(k) > 0) got.add(k, v - g.was_got.get(k));
  // The snapshots are taken after both differences are worked out; taken earlier, they would make
  // every difference zero.
  g.was_found = g.found;
  g.was_got = g.got;

  Tally queued, acct_q;
  std::map<std::string, std::string> queue_kind;
  st.db.each("SELECT url, kind, depth FROM urls WHERE state='queued'", {}, [&](const sql::Row& r) {
    std::string url = r[0].as_text(), kind = r[1].as_text();
    long long depth = r[2].as_int();
    std::string k = grow_key(url, kind);
    queued.add(k);
    queue_kind[k] = kind;
    g.ex.try_emplace(k, url);
    acct_q.add(classify(url, kind, depth).first);
    // A key can be queued without having passed through met() in this process. Its first queued
    // row then supplies kind, depth and flags, and later rows of that key skip this block.
    if (!g.kind.count(k)) {
      g.kind[k] = kind;
      g.depth.raise(k, depth);
      auto words = grow_flags(url, depth, kind == "html");
      g.flags[k].insert(words.begin(), words.end());
    }
    return true;
  });

  std::vector<std::string> candidates;
  std::set<std::string> seen;
  for (const auto* t2 : {&fresh, &queued})
    for (const auto& [k, v] : t2->items())
      if (v > 0 && seen.insert(k).second) candidates.push_back(k);
  // Most new URLs first, then most queued. The sort is stable, so full ties keep the order in
  // which they were collected.
  std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& x, const auto& y) {
    if (fresh.get(x) != fresh.get(y)) return fresh.get(x) > fresh.get(y);
    return queued.get(x) > queued.get(y);
  });

  Json groups = Json::array();
  for (const auto& k : candidates) {
    if (groups.size() >= 8) break;
    const auto& flags = g.flags[k];
    bool trap = std::any_of(flags.begin(), flags.end(), [](const auto& f) { return f != "deep"; });
    // A group is shown if it grew, has at least 200 URLs queued, or has any queued along with a
    // flag other than "deep". So 50 queued URLs that are merely deep, with nothing new, are
    // skipped without using up one of the 8 places.
    if (!(fresh.get(k) > 0 || queued.get(k) >= 200 || (queued.get(k) > 0 && trap))) continue;
    std::string url_kind = g.kind.count(k) && !g.kind[k].empty()           ? g.kind[k]
                           : queue_kind.count(k) && !queue_kind[k].empty() ? queue_kind[k]
                                                                           : "html";
    std::string ext;
    auto star = k.rfind('*');
    // The extension is read behind the last star of the key: one ending in "*.PNG" gives "png" and
    // so "images". Without a star or a dot it stays empty, which gives "other".
    if (url_kind != "html" && star != std::string::npos) {
      auto tail = k.substr(star + 1);
      auto dot = tail.rfind('.');
      if (dot != std::string::npos) ext = ascii_lower(tail.substr(dot + 1));
    }
    std::string group_kind = "page";
    if (url_kind != "html") {
      auto it = RES_KIND.find(ext);
      group_kind = it == RES_KIND.end() ? "other" : it->second;
    }
    Json group = Json::object();
    group["key"] = k;
    group["kind"] = group_kind;
    group["new"] = fresh.get(k);
    group["got"] = got.get(k);
    group["queued"] = queued.get(k);
    group["found"] = g.found.get(k);
    group["depth"] = g.depth.get(k);
    group["flags"] = sorted_flags(flags);
    group["pattern"] = grow_pattern(k, url_kind, flags);
    group["example"] = g.ex.count(k) ? g.ex[k] : std::string();
    groups.push_back(group);
  }
  Json grow = Json::object();
  grow["secs"] = static_cast<std::int64_t>(round_half_even(secs));
  grow["new"] = fresh.total();
  grow["got"] = got.total();
  grow["queued"] = queued.total();
  grow["groups"] = groups;
  emit("@GROW\t" + line_json(grow));

  Json acct = a.report(acct_q);
  const Offsite& o = offsite_tally();
  if (!o.urls.empty()) {
    Json hosts = Json::array();
    for (const auto& [h, c] : o.hosts.most_common()) {
      if (hosts.size() >= 6) break;
      hosts.push_back({h, c});
    }
    acct["offsite"] = {{"files", o.files}, {"images", o.images}, {"hosts", hosts}};
  }
  std::string text = line_json(acct);
  emit("@ACCT\t" + text);
  // The stored setting is the same text as the printed line, so the two cannot differ.
  st.setting("acct", text);
}

DiskWatch DiskWatch::start() {
  DiskWatch d;
  d.every = env_seconds("ZELTO_DISK_EVERY", 30);
  // With the default of 30 the last look is placed 25 seconds back, so the first is due in 5. An
  // interval under 5 is not backdated and runs its full length.
  d.at = now() - std::max(0.0, d.every - 5);
  return d;
}

long long disk_stop() {
  // Read from the environment once, at the first call; the check, the @DISK line and the stop
  // sentence all use that same limit.
  static const long long limit = env_limit("ZELTO_DISK_STOP_BYTES", 3000000000LL);
  return limit;
}

void disk_report(DiskWatch& disk, const fs::path& out, Store& st, std::atomic<bool>& halt,
                 std::atomic<bool>& diskstop) {
  if (now() - disk.at < disk.every) return;
  // Set before measuring, so an attempt that fails also waits a full interval before the next.
  disk.at = now();
  std::int64_t used = 0, left = 0;
  try {
    // Only files directly in the run folder are added up; subfolders are not entered.
    for (const auto& entry : fs::directory_iterator(out)) {
      if (entry.is_regular_file()) used += static_cast<std::int64_t>(entry.file_size());
    }
    left = free_bytes(out);
    if (left < 0) return;
  } catch (const fs::filesystem_error&) {
    return;
  }
  // sum() over an empty table is NULL in SQL; coalesce turns it into 0.
  auto row = st.db.query_one(
      "SELECT coalesce(sum(kind='html' AND state IN ('fetched','failed')),0), "
      "coalesce(sum(kind='html' AND state='queued'),0), "
      "coalesce(sum(kind<>'html' AND state='queued'),0) FROM urls");
  std::int64_t done = (*row)[0].as_int(), queued = (*row)[1].as_int(), other = (*row)[2].as_int();
  std::int64_t est = 0;
  // Bytes per finished page times all known pages, plus 1500 for each other queued URL. With
  // 10,000,000 bytes used, 100 pages done, 300 queued and 200 others: 100,000 * 400 + 300,000 =
  // 40,300,000. Before the first page is done the estimate stays 0, which avoids dividing by zero.
  if (done != 0) {
    est = static_cast<std::int64_t>(static_cast<double>(used) / static_cast<double>(done) *
                                        static_cast<double>(done + queued) +
                                    static_cast<double>(other * 1500));
  }
  emit("@DISK\t" + std::to_string(used) + "\t" + std::to_string(est) + "\t" + std::to_string(left) +
       "\t" + std::to_string(disk_stop()));
  // A crawl already halting is left alone, so the message is printed once and a stop with another
  // cause is not put down to the disk.
  if (left < disk_stop() && !halt.load()) {
    emit("  the disk has " + format_fixed(static_cast<double>(left) / 1e9, 1) +
         " GB left: stopping safely, everything is kept; Resume continues once space is freed");
    // The reason goes first: a thread that sees halt set by this stop then also finds diskstop
    // set.
    diskstop.store(true);
    halt.store(true);
  }
}

// "20 GB", "1.5 GB", "200 MB": a free-space floor as a person reads it,
// never "0 GB" for one below a gigabyte.
static std::string floor_words(long long bytes) {
  if (bytes >= 1'000'000'000) {
    const bool round = bytes % 1'000'000'000 == 0;
    return format_fixed(static_cast<double>(bytes) / 1e9, round ? 0 : 1) + " GB";
  }
  // Whole megabytes, rounded down but at least 1, so 500,000 bytes reads "1 MB".
  return std::to_string(std::max(1LL, bytes / 1'000'000)) + " MB";
}

std::string urls_fetched_words(long long urls) {
  return "after " + format_thousands(urls) + (urls == 1 ? " URL" : " URLs") + " fetched";
}

std::string disk_stop_sentence(long long urls) {
  return "by the disk " + urls_fetched_words(urls) + ": it had less than " +
         floor_words(disk_stop()) + " free; Resume continues it once space is freed";
}

}  // namespace zelto::crawl
