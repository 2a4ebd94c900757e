#include "sources_step.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "child_step.h"
#include "core/site.h"
#include "core/sqlite.h"
#include "dataforseo_step.h"
#include "frame/engine_folders.h"
#include "kept_imports_step.h"
#include "sources/bing/bing.h"
#include "sources/client/source_names.h"
#include "sources/client/source_store.h"
#include "sources/connect/connect.h"
#include "sources/entities/entities.h"
#include "sources/google/google.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

// A Google pull may take the sources command's whole budget (900 s) with
// its URL inspections quiet; past that and a margin it has stalled.
constexpr double SOURCE_STALL_S = 1200;

constexpr const char* GSC = "Google Search Console";
constexpr const char* GA4 = "Google Analytics 4";
constexpr const char* BING = "Bing Webmaster Tools";
constexpr const char* FEED = "Product feed";
constexpr const char* ENTITIES = "Google Natural Language entities";
constexpr const char* DATAFORSEO = "DataForSEO";

// The settings each source leaves, in the order a line names them.
struct Said {
  std::string_view word;
  std::vector<std::string_view> keys;
};
const Said SAID[] = {
    {"gsc", {"source_gsc", "source_gsc_failed"}},
    {"ga4", {"source_ga4", "source_ga4_failed"}},
    {"bing", {"source_bing"}},
    {"feed", {"source_feed"}},
    {"entities", {"source_entities"}},
    {"dataforseo", {"source_dataforseo", "source_dataforseo_ai"}},
};

// The site's choices in Connections (Search Console and Analytics
// properties, Google account, product feed), or an empty object.
Json site_choices(const std::string& start) {
  Json record = connect::sites_record();
  if (!record.is_object() || !record.contains("sites") || !record["sites"].is_object()) {
    return Json::object();
  }
  // The window keeps a choice under the site's key ("127.0.0.1_8080"), an
  // older record under its address ("127.0.0.1:8080"): one site either way.
  std::string key = connect::site_key(sources::bare_host(start));
  auto at = record["sites"].find(key);
  if (at != record["sites"].end() && at->is_object()) return *at;
  for (const auto& [name, value] : record["sites"].items()) {
    if (value.is_object() && same_site(name, start)) return value;
  }
  return Json::object();
}

std::string choice(const Json& site, const char* key) {
  auto at = site.find(key);
  return at != site.end() && at->is_string() ? at->get<std::string>() : "";
}

bool google_signed_in() {
  Json st = google::google_store();
  return st.contains("accounts") && st["accounts"].is_object() && !st["accounts"].empty();
}

bool stored(std::string_view item) {
  return !sources::keychain(item).value_or("").empty();
}

void add_google(SourcePlan& plan, const Json& site) {
  std::string account = choice(site, "account");
  if (!google_signed_in()) {
    std::string why =
        "no Google account is signed in; connect Google in Settings, Connections, then run the "
        "checks again";
    plan.left.push_back({"gsc", GSC, why});
    plan.left.push_back({"ga4", GA4, why});
    return;
  }
  SourceRead gsc{"gsc", GSC, {}, account};
  if (std::string p = choice(site, "gsc"); !p.empty()) gsc.options = {"--property", p};
  plan.read.push_back(gsc);
  std::string ga4 = choice(site, "ga4");
  if (ga4.empty()) {
    plan.left.push_back({"ga4", GA4,
                         "the site has no Analytics property chosen; choose it in Settings, "
                         "Connections"});
  } else {
    plan.read.push_back({"ga4", GA4, {"--property", ga4}, account});
  }
}

// The source's settings after its read, as one sentence; empty when it
// left none.
std::string brought(const fs::path& run_dir, const std::string& word) {
  try {
    sql::Db db(run_dir / "crawl.sqlite", {.read_only = true, .create = false});
    std::string out;
    for (const auto& s : SAID) {
      if (s.word != word) continue;
      for (auto key : s.keys) {
        auto row = db.query_one("SELECT value FROM settings WHERE key=?", {std::string(key)});
        if (!row || (*row)[0].is_null()) continue;
        std::string v = (*row)[0].as_text();
        if (v.empty()) continue;
        if (key.ends_with("_failed")) v = "failed parts: " + v;
        out += (out.empty() ? "" : "; ") + v;
      }
    }
    return out;
  } catch (const std::exception&) {
    return "";
  }
}

// Whether a part of the source failed on the read just made, as the read
// kept each part's outcome (a source whose line says nothing of its parts,
// such as Bing's, is told by them too).
bool part_failed(const fs::path& run_dir, const std::string& word) {
  try {
    sql::Db db(run_dir / "crawl.sqlite", {.read_only = true, .create = false});
    const Json parts = sources::part_outcomes(db, word);
    for (const auto& [part, outcome] : parts.items())
      if (sources::part_failed(outcome)) return true;
  } catch (const std::exception&) {
    // A crawl database that cannot be opened here kept no outcome to read:
    // the source's own line still says what it brought.
  }
  return false;
}

// Runs one source as a child step with the site's Google account, if one
// is chosen, as the account the Google sources read with.
std::string run_one(Job& job, const SourceRead& s) {
  std::vector<std::string> words = {(app_dir() / "bridge").string(), "-m", "zelto_sources",
                                    job.run_dir().string(), s.word};
  words.insert(words.end(), s.options.begin(), s.options.end());
  // DataForSEO is asked the prompts and searches kept for the site, as a
  // crawl asks it.
  std::optional<DataforseoInputs> inputs;
  if (s.word == "dataforseo") {
    inputs.emplace(job);
    words.insert(words.end(), inputs->words().begin(), inputs->words().end());
  }
  const char* before = std::getenv("ZELTO_GOOGLE_ACCOUNT");
  std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
  if (!s.account.empty()) ::setenv("ZELTO_GOOGLE_ACCOUNT", s.account.c_str(), 1);
  std::string what = "Reading " + s.name;
  ChildStep step{s.name.c_str(), s.name.c_str(), "sources", what.c_str(), SOURCE_STALL_S, true};
  step.failure_leaves = [&] { return failed_read_leaves(job.run_dir(), s.word); };
  std::string outcome = run_child_step(job, words, step);
  if (kept) {
    ::setenv("ZELTO_GOOGLE_ACCOUNT", kept->c_str(), 1);
  } else {
    ::unsetenv("ZELTO_GOOGLE_ACCOUNT");
  }
  return outcome;
}

// A cap as the sources command reads it: "%g" keeps 2.5 and 5 short.
std::string cap_text(double cap) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", cap);
  return buf;
}

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string left_line(const SourceLeft& l) {
  return l.name + ": not read, " + l.why + ".";
}

std::string names_of(const std::vector<SourceRead>& read) {
  std::string out;
  for (const auto& s : read) out += (out.empty() ? "" : ", ") + s.name;
  return out;
}

bool among(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// `imported`: the sources the files kept for the site stand in for.
std::string nothing_connected(const SourcePlan& plan, const std::string& site,
                              const std::vector<std::string>& imported) {
  std::string names, files;
  for (const auto& l : plan.left) {
    std::string& to = among(imported, l.word) ? files : names;
    to += (to.empty() ? "" : ", ") + l.name;
  }
  std::string out = "Data Sources: nothing is connected for " + site;
  if (!names.empty()) {
    out += ", so this crawl reads none of " + names +
           "; connect them in Settings, Connections, and the next crawl reads them.";
  } else {
    out += ".";
  }
  if (!files.empty())
    out += " The files kept for the site in Settings, Connections stand in for " + files + ".";
  return out;
}

// Changes the crawl settings of the job's run in one transaction. A write
// that fails is named in the run log; the crawl goes on without it.
void change_settings(Job& job, const std::function<void(sql::Db&)>& change) {
  try {
    sql::Db db(job.run_dir() / "crawl.sqlite", {.create = false});
    change(db);
    db.commit();
  } catch (const std::exception& e) {
    job.note(std::string("The crawl's data source settings were not written: ") + e.what());
  }
}

void put_setting(Job& job, const std::string& key, const std::string& value) {
  change_settings(job, [&](sql::Db& db) { sources::setting(db, key, value); });
}

// The sentence the checks read for a source this job did not read, kept
// only while the crawl holds none of its rows (an earlier read's or an
// import's rows and words stay).
void leave_unread(Job& job, const std::string& word, const std::string& why) {
  try {
    sql::Db db(job.run_dir() / "crawl.sqlite", {.read_only = true, .create = false});
    if (sources::rows_held(db, word) > 0) return;
  } catch (const std::exception&) {
    return;
  }
  put_setting(job, "source_" + word, why);
}

constexpr const char* READ_SETTING = "data_sources_read";

// The sources a crawl stopped during its Data Sources had read by then.
std::vector<std::string> read_before(Job& job) {
  std::vector<std::string> out;
  try {
    sql::Db db(job.run_dir() / "crawl.sqlite", {.read_only = true, .create = false});
    auto row = db.query_one("SELECT value FROM settings WHERE key=?", {std::string(READ_SETTING)});
    std::string text = row ? (*row)[0].as_text() : "";
    for (std::size_t from = 0; from < text.size();) {
      std::size_t comma = std::min(text.find(',', from), text.size());
      if (comma > from) out.push_back(text.substr(from, comma - from));
      from = comma + 1;
    }
  } catch (const std::exception&) {
    out.clear();
  }
  return out;
}

void keep_read(Job& job, const std::vector<std::string>& done) {
  std::string text;
  for (const auto& w : done) text += (text.empty() ? "" : ",") + w;
  put_setting(job, READ_SETTING, text);
}

struct Outcome {
  Json said;
  bool stopped = false;
};

// Reads one source, saying so and then what it brought. In the crawl's
// stage (`noted`) a source that failed or brought nothing is a note too.
Outcome read_one(Job& job, const SourceRead& s, bool noted) {
  say("Reading " + s.name + " for " + address_of(job.host()) + ".");
  const std::string had = brought(job.run_dir(), s.word);
  std::string outcome = run_one(job, s);
  // A stop reaches the source's process with the rest of the job's group.
  if (outcome == "stopped") {
    if (!noted) {
      say(s.name + " was not read: the job was asked to stop.");
      return {"stopped", true};
    }
    std::string why = s.name + " was not read: the crawl was stopped during its Data Sources";
    say(why + "; Resume reads it.");
    leave_unread(job, s.word, why + "; Resume reads it");
    return {"stopped", true};
  }
  std::string got = brought(job.run_dir(), s.word);
  if (outcome == "done") {
    say(s.name + " brought: " + (got.empty() ? "nothing it could store" : got) + ".");
    bool nothing = got.empty() || got.starts_with("not connected") ||
                   got.starts_with("the read failed") || got.starts_with("the last read failed");
    if (noted && nothing) {
      job.tag("@NOTE", {"sources", s.name + " brought nothing: " +
                                       (got.empty() ? "nothing it could store" : got) + "."});
    } else if (noted && part_failed(job.run_dir(), s.word)) {
      job.tag("@NOTE", {"sources", s.name + " brought only part of its data: " + got + "."});
    }
    return {got.empty() ? Json("done") : Json(got)};
  }
  // What a failed read wrote of itself names the failure; an earlier read's
  // words are not this read's.
  const std::string said = got.empty() || got == had ? "" : ": " + got;
  std::string line = s.name + " was not read (" + outcome + ")" + said + "; " +
                     failed_read_leaves(job.run_dir(), s.word) + ".";
  say(line);
  if (noted) job.tag("@NOTE", {"sources", line});
  return {outcome};
}

// A stop during the stage: the crawl is stopped at "data sources", and a
// resume reads what was not read. The note says what the stop kept and
// how to go on.
void record_stop(Job& job, const SourcePlan& plan, const std::vector<std::string>& done) {
  put_setting(job, "stopped_stage", SOURCES_STAGE);
  std::vector<SourceRead> kept, left;
  for (const auto& s : plan.read) {
    bool read = std::find(done.begin(), done.end(), s.word) != done.end();
    (read ? kept : left).push_back(s);
  }
  job.tag("@NOTE", {"sources", "The crawl was stopped during its Data Sources: " +
                                   (kept.empty() ? std::string("no source was read yet")
                                                 : "it keeps what " + names_of(kept) + " read") +
                                   "; Resume it in the Zelto app to read " + names_of(left) + "."});
}

// The stage ran to its end: no stop of it is left to resume. What it read
// stays listed until the crawl's later steps end, so that a stop in the
// steps after it (Microsoft Clarity, DataForSEO) is resumed without reading
// them again (forget_sources_read).
void end_stage(Job& job) {
  change_settings(job, [](sql::Db& db) {
    db.execute("DELETE FROM settings WHERE key='stopped_stage' AND value=?", {SOURCES_STAGE});
  });
}

}  // namespace

std::string failed_read_leaves(const fs::path& run_dir, const std::string& source) {
  std::int64_t held = 0;
  try {
    sql::Db db(run_dir / "crawl.sqlite", {.read_only = true, .create = false});
    // A row that records a call that failed ({"failed": why}, or
    // {"answered": false}) holds nothing
    // the checks can use: only the others are kept for them.
    if (db.has_table("source_rows"))
      held = db.scalar(
                   "SELECT count(*) FROM source_rows WHERE source=? AND NOT (json_valid(data) "
                   "AND (json_extract(data, '$.failed') IS NOT NULL OR json_extract(data, "
                   "'$.answered') IS 0))",
                   {source})
                 .as_int();
  } catch (const std::exception&) {
    // A crawl database that cannot be read holds nothing the checks can use.
  }
  if (held == 0) return "the crawl holds nothing from it, so the checks run without it";
  return "the crawl keeps the " + std::to_string(held) +
         " rows it holds from it, and the checks use them";
}

SourcePlan plan_sources(const std::string& start, std::optional<double> dataforseo_cap) {
  SourcePlan plan;
  Json site = site_choices(start);
  add_google(plan, site);
  if (bing::bing_keys().empty()) {
    plan.left.push_back(
        {"bing", BING, "no Bing Webmaster Tools key is stored; add one in Settings, Connections"});
  } else {
    plan.read.push_back({"bing", BING, {}, ""});
  }
  if (std::string feed = choice(site, "feed"); !feed.empty()) {
    plan.read.push_back({"feed", FEED, {"--feed", feed}, ""});
  } else {
    plan.left.push_back({"feed", FEED, "the site has no product feed address set up"});
  }
  if (stored(entities::KEY_ITEM)) {
    plan.read.push_back({"entities", ENTITIES, {}, ""});
  } else {
    plan.left.push_back({"entities", ENTITIES,
                         "no Google Cloud key for Natural Language is stored; add it in Settings, "
                         "Connections"});
  }
  if (dataforseo_cap) {
    plan.read.push_back({"dataforseo", DATAFORSEO, {"--max-cost", cap_text(*dataforseo_cap)}, ""});
  }
  return plan;
}

Json run_source_steps(Job& job, const SourcePlan& plan, int first, int steps) {
  for (const auto& l : plan.left) {
    say(left_line(l));
    leave_unread(job, l.word, "not connected: " + l.name + " was not read: " + l.why);
  }
  Json out = Json::object();
  int step = first;
  for (const auto& s : plan.read) {
    StopKind kind = job.stop_kind();
    if (job.stop_requested() || kind == StopKind::Later || kind == StopKind::Quitting) {
      job.tag("@SKIPPED", {s.name, "the job was asked to stop"});
      out[s.word] = "skipped";
      ++step;
      continue;
    }
    job.step(step++, steps, "Reading " + s.name);
    out[s.word] = read_one(job, s, false).said;
  }
  return out;
}

SourcesRead run_sources_stage(Job& job, const SourcePlan& plan, const SourcesStage& at) {
  SourcesRead got;
  const std::string site = address_of(job.host());
  for (const auto& l : plan.left) {
    leave_unread(job, l.word, "not connected: " + l.name + " was not read: " + l.why);
  }
  const std::vector<std::string> imported = kept_import_sources(job.run_dir());
  if (plan.read.empty()) {
    job.tag("@NOTE", {"sources", nothing_connected(plan, site, imported)});
    return got;
  }
  StopKind kind = job.stop_kind();
  if (at.crawl_stopped || job.stop_requested() || kind == StopKind::Later ||
      kind == StopKind::Quitting) {
    job.tag("@SKIPPED", {"Data Sources", "the crawl was stopped; Resume reads them"});
    for (const auto& s : plan.read) {
      leave_unread(job, s.word,
                   s.name +
                       " was not read: the crawl was stopped before its Data Sources; "
                       "Resume reads it");
      got.outcomes[s.word] = "skipped";
    }
    return got;
  }
  job.step(at.step, at.steps, "Data Sources");
  say("Reading the connected services of " + site + ": " + names_of(plan.read) + ".");
  for (const auto& l : plan.left) {
    // A source a kept file stands in for is said when the file is applied.
    if (!among(imported, l.word)) job.tag("@NOTE", {"sources", left_line(l)});
  }
  std::vector<std::string> done = at.continuing ? read_before(job) : std::vector<std::string>{};
  for (const auto& s : plan.read) {
    if (std::find(done.begin(), done.end(), s.word) != done.end()) {
      say(s.name + " was read before the stop; its rows are kept.");
      got.outcomes[s.word] = "read before";
      continue;
    }
    if (job.stop_requested()) {
      leave_unread(job, s.word,
                   s.name +
                       " was not read: the crawl was stopped during its Data Sources; "
                       "Resume reads it");
      got.outcomes[s.word] = "skipped";
      got.stopped = true;
      continue;
    }
    Outcome o = read_one(job, s, true);
    got.outcomes[s.word] = o.said;
    if (o.stopped) {
      got.stopped = true;
      continue;
    }
    done.push_back(s.word);
    keep_read(job, done);
  }
  if (got.stopped) {
    record_stop(job, plan, done);
  } else {
    end_stage(job);
  }
  return got;
}

void forget_sources_read(Job& job) {
  change_settings(
      job, [](sql::Db& db) { db.execute("DELETE FROM settings WHERE key=?", {READ_SETTING}); });
}

}  // namespace zelto::bridge
