#include "dataforseo_step.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "child_step.h"
#include "core/errors.h"
#include "core/sqlite.h"
#include "frame/engine_folders.h"
#include "sources/archive/tracked.h"
#include "sources/dataforseo/dataforseo.h"
#include "sources_step.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

// Seconds without an output line before the step is ended: the AI answers
// DataForSEO waits for can take minutes each.
constexpr double STALL_S = 900;
// The lists handed to the source, in the run folder while it runs: the
// prompts one a line, the searches as the tracked searches' own JSON, so a
// search holding a line break stays one search.
constexpr const char* PROMPTS_FILE = "dataforseo-prompts.txt";
constexpr const char* SEARCHES_FILE = "dataforseo-searches.json";
// A row whose call the cap kept from being sent says so in its failure.
constexpr const char* UNSENT_ROWS =
    "SELECT count(*) FROM source_rows WHERE source='dataforseo' AND "
    "instr(coalesce(json_extract(data, '$.failed'), json_extract(data, '$.error'), ''), "
    "'not asked:') = 1";

// A cap as the sources command reads it: "%g" keeps 0.5 and 5 short.
std::string cap_text(double cap) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", cap);
  return buf;
}

// What the source left in the crawl: its rows, its summary line and the
// dollars it says it spent.
void read_back(Job& job, Json& out) {
  try {
    sql::Db db(job.run_dir() / "crawl.sqlite", {.read_only = true, .create = false});
    const bool rows = db.has_table("source_rows");
    out["rows"] =
        rows ? db.scalar("SELECT count(*) FROM source_rows WHERE source='dataforseo'").as_int() : 0;
    out["unasked"] = rows ? db.scalar(UNSENT_ROWS).as_int() : 0;
    auto row = db.query_one("SELECT value FROM settings WHERE key='source_dataforseo'");
    std::string state = row ? (*row)[0].as_text() : "";
    out["state"] = state;
    auto at = state.rfind(", $");
    if (at != std::string::npos) out["spent"] = std::stod(state.substr(at + 3));
  } catch (const std::exception&) {
    // A crawl database that cannot be read leaves the counts unknown.
  }
}

}  // namespace

DataforseoInputs::DataforseoInputs(Job& job) {
  try {
    add(job, {"--prompts", PROMPTS_FILE, "AI prompts", false},
        dataforseo::kept_prompts(job.host()));
  } catch (const Error& e) {
    job.tag("@NOTE", {"dataforseo", e.what()});
  }
  try {
    add(job, {"--searches", SEARCHES_FILE, "tracked searches", true},
        archive::tracked_queries(job.host()));
  } catch (const Error& e) {
    job.tag("@NOTE", {"dataforseo",
                      std::string(e.what()) + " DataForSEO asks no tracked search on this crawl."});
  }
}

DataforseoInputs::~DataforseoInputs() {
  std::error_code ec;
  for (const fs::path& f : files_) fs::remove(f, ec);
}

void DataforseoInputs::add(Job& job, const List& kind, const std::vector<std::string>& list) {
  if (list.empty()) return;
  fs::path path = job.run_dir() / kind.file;
  files_.push_back(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (kind.json) {
    out << dumps(Json{{"queries", list}});
  } else {
    for (const std::string& line : list) out << line << '\n';
  }
  out.close();
  if (!out) {
    throw Error(std::string("The ") + kind.name + " kept for " + job.host() +
                " could not be written to " + path.string() +
                "; check the free space of the runs folder.");
  }
  words_.insert(words_.end(), {kind.option, path.string()});
}

double dataforseo_cap(const std::string& value, const char* usage) {
  double cap = 0;
  std::size_t used = 0;
  try {
    cap = std::stod(value, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != value.size() || !std::isfinite(cap) || cap <= 0) {
    throw UsageError(
        "--dataforseo takes the spending cap in US dollars, a number above 0 such as 1 or 0.5, "
        "not \"" +
            value + "\"",
        usage);
  }
  return cap;
}

Json run_dataforseo_as_step(Job& job, int step, int steps, double cap) {
  Json out = {{"outcome", "skipped"}, {"rows", nullptr}, {"state", nullptr},
              {"spent", nullptr},     {"cap", cap},      {"unasked", nullptr}};
  if (job.leave_step("DataForSEO")) return out;
  job.step(step, steps, "DataForSEO (within $" + cap_text(cap) + ")");
  const DataforseoInputs inputs(job);
  std::vector<std::string> words = {(app_dir() / "bridge").string(),
                                    "-m",
                                    "zelto_sources",
                                    job.run_dir().string(),
                                    "dataforseo",
                                    "--max-cost",
                                    cap_text(cap)};
  words.insert(words.end(), inputs.words().begin(), inputs.words().end());
  ChildStep read{"DataForSEO", "DataForSEO", "dataforseo", "Reading DataForSEO", STALL_S};
  read.failure_leaves = [&] { return failed_read_leaves(job.run_dir(), "dataforseo"); };
  out["outcome"] = run_child_step(job, words, read);
  read_back(job, out);
  // A read the service refused (a login it does not take, no login stored)
  // ends well but brought nothing: it is no step done.
  const std::string state = out["state"].is_string() ? out["state"].get<std::string>() : "";
  if (out["outcome"] == "done" &&
      (state.starts_with("not connected") || state.starts_with("the last read failed"))) {
    out["outcome"] = "failed";
  }
  if (out["state"].is_string() && !out["state"].get<std::string>().empty()) {
    const std::string said = "DataForSEO: " + out["state"].get<std::string>() + ".";
    // A failed read's line names why where the job's notes are shown.
    if (out["outcome"] == "failed") {
      job.tag("@NOTE", {"dataforseo", said});
    } else {
      job.note(said);
    }
  }
  return out;
}

}  // namespace zelto::bridge
