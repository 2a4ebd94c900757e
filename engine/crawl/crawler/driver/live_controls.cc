/*
 * Turns control lines into changes of three shared things: the global OPTS, the rows of the urls
 * table and the stored settings. apply_controls reads the new bytes and hands them line by line to
 * apply_line, which chooses exclude, skip or sample. Each of these changes OPTS first, then the
 * queue, and then calls record_change, which stores OPTS as it now stands and commits. A
 * tab-separated "@CTL" line and a plain sentence with the counts follow. Lines that are not
 * understood are passed over silently, but a pattern that does not compile is reported.
 */
#include "live_controls.h"

#include <cstdio>
#include <fstream>

#include "address/scope.h"
#include "address/url.h"
#include "core/clock.h"
#include "core/numbers.h"
#include "core/text.h"
#include "options.h"
#include "store/images.h"
#include "store/safe_out.h"

namespace zelto::crawl {

namespace {

const std::vector<std::string> kSkipKinds = {"images", "css", "js", "pdf"};
const std::vector<std::string> kSamplePer = {"0", "1", "3", "5", "10", "25", "50", "100"};

// Stylesheets have no row among the file kinds; a live skip of "css" leaves
// out queued files whose address ends in .css.
const Regex& css_pattern() {
  // Matches "/a.css" and "/a.css?v=2", but not "/a.css.map". Built once, on first use.
  static const Regex re(R"(\.css(\?|$))", Regex::IGNORECASE);
  return re;
}

bool contains(const std::vector<std::string>& list, const std::string& v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// Python's truthiness for "no pattern": missing, null, false, 0, "", [], {}.
std::string pattern_text(const Json& obj) {
  if (!obj.contains("pattern")) return "";
  const Json& p = obj["pattern"];
  if (p.is_null() || (p.is_boolean() && !p.get<bool>())) return "";
  if (p.is_number() && p.get<double>() == 0) return "";
  if ((p.is_string() || p.is_array() || p.is_object()) && p.empty()) return "";
  if (p.is_string()) return p.get<std::string>();
  if (p.is_boolean()) return "True";
  return dumps(p);
}

// "per" as an accepted count, or -1.
long long sample_per(const Json& obj) {
  if (!obj.contains("per")) return -1;
  const Json& p = obj["per"];
  std::string text;
  if (p.is_number_integer()) {
    text = std::to_string(p.get<long long>());
  } else if (p.is_string()) {
    text = p.get<std::string>();
  } else {
    return -1;
  }
  return contains(kSamplePer, text) ? std::stoll(text) : -1;
}

void say(const std::string& line) {
  emit(line);
}

}  // namespace

LiveControls::LiveControls(Store& st, std::filesystem::path ctl_file, std::string root_host,
                           AddFn add)
    : st_(st), file_(std::move(ctl_file)), root_host_(std::move(root_host)), add_(std::move(add)) {
  std::error_code ec;
  // With no file yet the position is 0, so a file created later is read from its first line.
  auto size = std::filesystem::file_size(file_, ec);
  pos_ = ec ? 0 : size;
}

void LiveControls::apply_controls() {
  std::error_code ec;
  auto size = std::filesystem::file_size(file_, ec);
  if (ec || size <= pos_) return;
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;
  in.seekg(static_cast<std::streamoff>(pos_));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // After a failed read pos_ has not moved, and the next call tries the same bytes again.
  if (in.bad()) return;
  // Counts the bytes really read, which may be more than size if the file grew meanwhile. It is
  // taken from the raw text, because repair_utf8 may change the length.
  pos_ += text.size();
  for (const auto& line : splitlines(repair_utf8(text))) apply_line(line);
}

void LiveControls::apply_line(const std::string& line) {
  Json obj;
  try {
    obj = loads(line);
  } catch (const std::exception&) {
    return;
  }
  if (!obj.is_object() || !obj.contains("do") || !obj["do"].is_string()) return;
  std::string what_do = obj["do"].get<std::string>();
  std::string kind =
      obj.contains("kind") && obj["kind"].is_string() ? obj["kind"].get<std::string>() : "";
  if (what_do == "exclude") {
    exclude(pattern_text(obj));
  } else if (what_do == "sample" && kind == "images" && sample_per(obj) >= 0) {
    sample(sample_per(obj));
  } else if (what_do == "skip" && contains(kSkipKinds, kind)) {
    skip(kind);
  }
}

void LiveControls::exclude(const std::string& text) {
  std::optional<Regex> pattern;
  // Compiled before anything changes, so a bad pattern leaves the options and queue alone and puts
  // "error" where the count would stand.
  try {
    pattern.emplace(text);
  } catch (const PatternError&) {
    say("@CTL\texclude\t" + text + "\terror");
    return;
  }
  if (text.empty()) return;
  OPTS.exclude.push_back(*pattern);
  // Pages and files are both tested here, whereas skip looks at files only: a queued page whose
  // address ends in .pdf survives a skip of "pdf".
  std::int64_t hit = leave_out({"html", "resource"}, "excluded", text, *pattern);
  record_change("exclude", text, hit, 0, false);
  say("@CTL\texclude\t" + text + "\t" + std::to_string(hit));
  say("  excluded " + text + " while crawling: " + format_thousands(hit) + " queued URLs left out");
}

void LiveControls::skip(const std::string& kind) {
  OPTS.skip.insert(kind);
  const Regex* test = file_kind_pattern(kind);
  // The reason "skip" matters later: sample queues images again only if they were left out for
  // "skip" or "sample", so images left out as "excluded" stay out.
  std::int64_t hit = leave_out({"resource"}, "skip", kind, test ? *test : css_pattern());
  record_change("skip", kind, hit, 0, false);
  say("@CTL\tskip\t" + kind + "\t" + std::to_string(hit));
  say("  skipping " + kind + " while crawling: " + format_thousands(hit) + " queued URLs left out");
}

std::int64_t LiveControls::leave_out(const std::vector<std::string>& kinds, const std::string& why,
                                     const std::string& what, const Regex& test) {
  // Matches are collected first and updated afterwards, so the selection is complete before the
  // first state changes. One ledger row then sums up the whole change, even when nothing matched.
  std::vector<std::string> hit;
  for (const auto& r : st_.db.query("SELECT url, kind FROM urls WHERE state='queued'")) {
    std::string url = r[0].as_text();
    if (contains(kinds, r[1].as_text()) && test.search(url)) hit.push_back(url);
  }
  for (const auto& url : hit)
    st_.db.execute("UPDATE urls SET state='skipped', reason=? WHERE url=?", {why, url});
  st_.db.execute(
      "INSERT INTO ledger_events VALUES(?,?,?,?)",
      {now(), "", "skipped",
       why + " while crawling: " + what + " (" + std::to_string(hit.size()) + " queued URLs)"});
  return static_cast<std::int64_t>(hit.size());
}

void LiveControls::record_change(const std::string& what_do, const Json& value,
                                 std::int64_t skipped, std::int64_t back, bool with_back) {
  // OPTS must already hold the change at this point, since opts_json writes it as it stands; a
  // resumed crawl reads its choices from this text.
  st_.setting("crawl_options", opts_json());
  Json live = Json::array();
  // setting with one argument reads and with two writes. Without an earlier change the list starts
  // empty.
  std::string stored = st_.setting("live_changes").value_or("");
  if (!stored.empty()) live = loads(stored);
  Json change = Json::object();
  change["do"] = what_do;
  change["value"] = value;
  change["skipped"] = skipped;
  if (with_back) change["back"] = back;
  change["at"] = now();
  live.push_back(change);
  st_.setting("live_changes", dumps(live));
  // exclude, skip and sample issue no commit of their own; this one comes after their queue
  // updates, ledger row and settings.
  st_.db.commit();
}

// Replaces the earlier image choice, in either direction. With n = 3, an image left out before but
// found on a sampled page is queued again, and a queued image found only on other pages is left
// out. With n = 0 every image left out by a sample or skip comes back.
void LiveControls::sample(long long n) {
  OPTS.sample_images = n;
  OPTS.skip.erase("images");
  // Runs after OPTS has the new count and before SAMPLE.pages is read below.
  sample_init(st_);
  std::set<std::string> keep;
  std::map<std::string, std::string> src;
  for (const auto& r : st_.db.query("SELECT page, url FROM resources")) {
    std::string page = r[0].as_text(), url = r[1].as_text();
    // One sampled page is enough to keep an image that several pages share. emplace keeps the
    // first such page as its source.
    if (!IMG_RX.search(url) || (n != 0 && !SAMPLE.pages.count(page))) continue;
    keep.insert(url);
    src.emplace(url, page);
  }
  std::set<std::string> known;
  for (const auto& r : st_.db.query("SELECT url FROM urls WHERE kind='resource'"))
    known.insert(r[0].as_text());
  // Offers images of this site that have no row in urls yet, for instance ones never queued under
  // the earlier choice.
  for (const auto& url : keep)
    if (!known.count(url) && same_site(url, root_host_)) add_(url, "resource", 1, src[url]);
  // Cleared only after the loop above has used it. From here n == 0 itself stands for "all", and
  // the "@CTL" line reports 0 kept images.
  if (n == 0) keep.clear();
  std::vector<std::string> back;
  for (const auto& r : st_.db.query(
           "SELECT url FROM urls WHERE state='skipped' AND reason IN ('sample', 'skip')")) {
    std::string url = r[0].as_text();
    if (IMG_RX.search(url) && (n == 0 || keep.count(url))) back.push_back(url);
  }
  for (const auto& url : back)
    st_.db.execute("UPDATE urls SET state='queued', reason=NULL WHERE url=?", {url});
  std::vector<std::string> hit;
  if (n != 0) {
    for (const auto& r :
         st_.db.query("SELECT url FROM urls WHERE state='queued' AND kind='resource'")) {
      // Images just queued again are all in keep, so they cannot be left out here in the same
      // pass.
      std::string url = r[0].as_text();
      if (IMG_RX.search(url) && !keep.count(url)) hit.push_back(url);
    }
    for (const auto& url : hit)
      st_.db.execute("UPDATE urls SET state='skipped', reason='sample' WHERE url=?", {url});
  }
  std::string what =
      n != 0 ? "images of " + std::to_string(n) + " pages per page group" : "every image";
  st_.db.execute(
      "INSERT INTO ledger_events VALUES(?,?,?,?)",
      {now(), "", n != 0 ? "skipped" : "queued",
       "sample while crawling: " + what + " (" + std::to_string(hit.size()) +
           " queued images left out, " + std::to_string(back.size()) + " queued again)"});
  record_change("sample", n, static_cast<std::int64_t>(hit.size()),
                static_cast<std::int64_t>(back.size()), true);
  say("@CTL\tsample\timages:" + std::to_string(n) + "\t" + std::to_string(hit.size()) + "\t" +
      std::to_string(back.size()) + "\t" + std::to_string(keep.size()));
  say("  sampling the images while crawling: " + what + ", " + format_thousands(hit.size()) +
      " queued images left out, " + format_thousands(back.size()) + " queued again");
}

}  // namespace zelto::crawl
