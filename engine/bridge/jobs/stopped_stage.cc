#include "stopped_stage.h"

#include <algorithm>
#include <iterator>

#include "core/sqlite.h"
#include "folders/runs/runs.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

// The stages in the order the chain runs their steps.
constexpr std::string_view ORDER[] = {RENDERING_STAGE, EXTRA_STAGE, LIGHTHOUSE_STAGE,
                                      DATA_SOURCES_STAGE, LOG_STAGE};

std::ptrdiff_t rank_of(std::string_view stage) {
  return std::find(std::begin(ORDER), std::end(ORDER), stage) - std::begin(ORDER);
}

// Whether the crawl fetched as many URLs as the limit it keeps for a resume.
bool limit_held(const fs::path& run_dir) {
  const Json entry = runs::crawl_entry(run_dir);
  const Json opts = entry.is_object() ? entry.value("opts", Json::object()) : Json::object();
  const Json max = opts.is_object() ? opts.value("max", Json(0)) : Json(0);
  return max.is_number() && max.get<long long>() > 0 &&
         entry.value("urls", 0LL) >= max.get<long long>();
}

}  // namespace

void keep_in_file(const fs::path& run_dir) {
  // Passive, and only where a -wal is left: a reader is never waited for,
  // and a store already back in its rollback journal is not even opened.
  std::error_code ec;
  if (!fs::exists(run_dir / "crawl.sqlite-wal", ec)) return;
  try {
    sql::Db db(run_dir / "crawl.sqlite", {.create = false});
    db.script("PRAGMA wal_checkpoint(PASSIVE)");
  } catch (const sql::DbError&) {
    // A store another process holds: its next checkpoint copies the rows.
  }
}

std::string resume_stage(const fs::path& run_dir) {
  try {
    sql::Db db(run_dir / "crawl.sqlite", {.read_only = true, .create = false});
    auto row = db.query_one("SELECT value FROM settings WHERE key='stopped_stage'");
    if (!row || (*row)[0].is_null()) return "";
    const std::string stage = (*row)[0].as_text();
    if (rank_of(stage) == std::ssize(ORDER)) return "";
    const bool queued = db.scalar("SELECT count(*) FROM urls WHERE state='queued'").as_int() != 0;
    db.close();
    // URLs still queued are fetched first, unless the URL limit the crawl
    // keeps for a resume is reached: then none of them is, and the resume
    // goes on at the stage the stop came in.
    if (queued && !limit_held(run_dir)) return "";
    return stage;
  } catch (const std::exception&) {
    return "";
  }
}

bool ran_before_stop(std::string_view stage, std::string_view resume_at) {
  return !resume_at.empty() && rank_of(stage) < rank_of(resume_at);
}

LaterSteps::LaterSteps(Job& job, bool cut) : job_(job), cut_(cut) {}

bool LaterSteps::runs(const char* stage, const char* what, bool quiet) {
  if (!cut_ && stage_.empty() && job_.stop_requested()) keep(stage, what);
  if (!cut_ && stage_.empty()) return true;
  if (quiet) return false;
  // A pause, a quitting window or an ended terminal command words its own
  // reason; a stop of the user's says what the resume does.
  if (!job_.leave_step(what)) {
    job_.tag("@SKIPPED",
             {what, cut_ ? "the crawl was stopped; Resume runs it"
                         : "the crawl was stopped during " + said_stage_ + "; Resume runs it"});
  }
  return false;
}

void LaterSteps::ran(const char* stage, const char* what) {
  keep_in_file(job_.run_dir());
  if (!cut_ && stage_.empty() && job_.stop_requested()) keep(stage, what);
}

void LaterSteps::keep(const char* stage, const char* what) {
  job_.check_stop();
  stage_ = stage;
  said_stage_ = what;
  said_ = job_.stop_sentence() + " during " + what + "; Resume continues it";
  try {
    sql::Db db(job_.run_dir() / "crawl.sqlite", {.create = false});
    db.execute("INSERT OR REPLACE INTO settings VALUES('stopped_stage', ?)", {stage_});
    db.execute("INSERT OR REPLACE INTO settings VALUES('stopped', ?)", {said_});
    db.commit();
  } catch (const std::exception& e) {
    job_.tag("@NOTE", {"stopped", std::string("The stage the crawl was stopped in could not be "
                                              "kept, so a resume runs its later steps again: ") +
                                      e.what()});
  }
}

void clear_stopped_stage(Job& job) {
  try {
    sql::Db db(job.run_dir() / "crawl.sqlite", {.create = false});
    db.execute("DELETE FROM settings WHERE key IN ('stopped_stage', 'stalled')");
    db.commit();
  } catch (const std::exception& e) {
    job.note(std::string("The crawl's stopped stage was not cleared: ") + e.what());
  }
}

}  // namespace zelto::bridge
