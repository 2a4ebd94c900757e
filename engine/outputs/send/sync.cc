// The sync of sent issues with a later crawl of the site: a crawl that
// cannot speak for the whole site (a watch crawl, an import, a stopped
// crawl, one with URLs left in its queue, one older than the last sync's)
// leaves every issue as it is; otherwise each recorded issue is closed,
// reopened or rewritten as its ticket stands in the crawl. A dry run asks
// Jira only for the issues' states, prints "@PLAN" lines and writes nothing.
#include <cstdio>

#include "core/clock.h"
#include "core/sqlite.h"
#include "send.h"

namespace zelto::send {

namespace {

// Flushes after the newline, so a program reading the output through a pipe gets the line at once
// and not when the buffer fills.
void line(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Puts a comma before a digit when the count of digits left divides by 3. For 1234567 that is at i
// = 1 (6 left) and i = 4 (3 left), giving 1,234,567; the test on i keeps 123456 from starting with
// a comma.
std::string grouped(long long n) {
  std::string d = std::to_string(n < 0 ? -n : n), out;
  for (std::size_t i = 0; i < d.size(); ++i) {
    if (i && (d.size() - i) % 3 == 0) out += ',';
    out += d[i];
  }
  return (n < 0 ? "-" : "") + out;
}

std::map<std::string, std::string> settings_of(const fs::path& run) {
  sql::Db db(run / "crawl.sqlite", {.read_only = true});
  std::map<std::string, std::string> s;
  for (const sql::Row& r : db.query("SELECT key, value FROM settings")) {
    s[r[0].as_text()] = r[1].as_text();
  }
  return s;
}

// A missing or empty start time reads as 0, which makes the crawl older than a recorded sync with
// a positive time.
double started_at(const std::map<std::string, std::string>& s) {
  auto it = s.find("started_at");
  if (it == s.end() || it->second.empty()) return 0;
  std::size_t used = 0;
  double v = std::stod(it->second, &used);
  // stod stops quietly at the first character it cannot use, so "12x" would read as 12; comparing
  // the used length refuses it.
  if (used != it->second.size()) throw Error("The crawl's start time is not a number.");
  return v;
}

// Words the outcome for a dry run. "kept", "gone" and "failed: ..." pass through unchanged, since
// they announce no write.
std::string plan_of(const std::string& outcome) {
  if (outcome == "closed") return "would close";
  if (outcome == "reopened") return "would reopen";
  if (outcome == "updated") return "would update";
  return outcome;
}

}  // namespace

// Returns the reason why the crawl cannot speak for the whole site, or nothing when it can. The
// first reason that applies is the one told, so a stopped watch crawl is reported as a watch
// crawl.
std::optional<std::string> partial(const fs::path& run) {
  std::map<std::string, std::string> s;
  long long queued = 0;
  {
    sql::Db db(run / "crawl.sqlite", {.read_only = true});
    for (const sql::Row& r : db.query("SELECT key, value FROM settings")) {
      s[r[0].as_text()] = r[1].as_text();
    }
    // A URL still marked as fetching has no finished result, so it counts as left over like a
    // queued one.
    queued = db.scalar("SELECT count(*) FROM urls WHERE state IN ('queued', 'fetching')").as_int();
  }
  std::string mode = s.count("mode") && !s["mode"].empty() ? s["mode"] : "full";
  if (mode == "watch") {
    return "a watch crawl fetches only the watched pages, so it cannot say a ticket is fixed";
  }
  if (mode == "import" || !s["source"].empty()) {
    return "an imported crawl is another tool's copy, so it does not move tickets";
  }
  if (!s["stopped"].empty()) return "this crawl was stopped before the end (" + s["stopped"] + ")";
  if (queued > 0) {
    return "this crawl left " + grouped(queued) + " URLs queued, so it did not see the whole site";
  }
  return std::nullopt;
}

// Compares the record at `path` with the run's tickets and Jira's states. The early returns carry
// "left" and "why"; a sync that goes through the issues returns the outcome counts instead.
Json sync(Jira& tr, const fs::path& run, const fs::path& path, const std::string& crawl_label,
          bool dry) {
  std::string name(Jira::name);
  Json rec = load(path);
  Json empty = Json::object();
  Json& entry = rec.contains(tr.id) && rec[tr.id].is_object() ? rec[tr.id] : empty;
  if (!entry.contains("issues") || !entry["issues"].is_object() || entry["issues"].empty()) {
    return {{"tracker", name}, {"left", 0}, {"why", "no ticket of this site was sent to " + name}};
  }
  Json& issues = entry["issues"];
  std::optional<std::string> why = partial(run);
  double start = started_at(settings_of(run));
  if (!why) {
    double last = 0;
    if (entry.contains("synced") && entry["synced"].is_object() &&
        entry["synced"].contains("started_at") && entry["synced"]["started_at"].is_number()) {
      last = entry["synced"]["started_at"].get<double>();
    }
    // Equal times pass, so the same crawl can be synced again: with 1700 recorded, a crawl started
    // at 1700 goes on and one started at 1600 leaves the issues alone.
    if (start < last) why = "this crawl is older than the one that last updated " + name;
  }
  if (why) {
    line("  " + name + " left as it is: " + *why);
    return {{"tracker", name}, {"left", issues.size()}, {"why", *why}, {"dry_run", dry}};
  }
  Json tickets = tickets_of(run);
  std::map<std::string, int> count = {{"closed", 0}, {"reopened", 0}, {"updated", 0},
                                      {"kept", 0},   {"gone", 0},     {"failed", 0}};
  std::string run_name = run.filename().string();
  for (auto& [key, e] : issues.items()) {
    // The key is the rule, a bar and the template. The first bar splits it, so a template name may
    // hold bars itself: "a|b|c" gives rule "a" and template "b|c".
    std::size_t bar = key.find('|');
    if (bar == std::string::npos) throw Error("The sent ticket " + key + " has no page group.");
    std::string rule = key.substr(0, bar), templ = key.substr(bar + 1);
    auto t = tickets.find(key);
    // A ticket that the crawl no longer lists counts as not open, the same as one listed in
    // another state, and so leads to closing.
    bool now_open = t != tickets.end() && t->value("state", "") == "open";
    std::string issue = e.value("issue", "");
    std::string outcome;
    try {
      Json got = tr.get(issue);
      if (got.is_null()) {
        outcome = "gone";
        if (!dry) e["state"] = "gone";
      } else {
        bool done = got["done"].get<bool>();
        Json urls = now_open ? t->value("urls", Json(0)) : Json(nullptr);
        // Compares with the count in the record, not with the text in Jira. An entry without a
        // recorded count differs too, so it gets one.
        bool differs = now_open && (!e.contains("urls") || e["urls"] != urls);
        if (!now_open) {
          if (!done) {
            if (!dry) {
              tr.move(issue, "done",
                      "Closed by Zelto: the " + crawl_label + " found 0 pages failing " + rule +
                          " in the " + templ +
                          " template, the rule of this ticket. It reopens by itself if a later "
                          "full crawl finds them again.");
            }
            outcome = "closed";
          } else {
            outcome = "kept";
          }
          // The recorded count stays as it was when the ticket was last open. If the ticket comes
          // back with that same count, the issue is moved but not edited.
          if (!dry) e["state"] = "closed";
        } else {
          long long n = urls.is_number() ? urls.get<long long>() : 0;
          if (done) {
            if (!dry) {
              tr.move(issue, "new",
                      "Reopened by Zelto: the " + crawl_label + " still finds " + grouped(n) +
                          " pages failing " + rule + " in the " + templ + " template.");
              if (differs) tr.edit(issue, *t);
            }
            outcome = "reopened";
          } else if (differs) {
            if (!dry) tr.edit(issue, *t);
            outcome = "updated";
          } else {
            outcome = "kept";
          }
          // Recorded after the Jira calls. If the move to "new" works but the edit throws, the old
          // count stays, and a later sync finds the issue open with a differing count and edits it
          // again.
          if (!dry) {
            e["state"] = "open";
            e["urls"] = urls;
          }
        }
      }
      count[outcome] += 1;
    } catch (const TrackerError& err) {
      // An error that stops() ends the sync here; another tracker error fails this issue alone and
      // the loop goes on.
      if (err.stops()) throw;
      outcome = std::string("failed: ") + err.what();
      count["failed"] += 1;
    }
    if (dry) {
      line("@PLAN\t" + key + "\t" + issue + "\t" + plan_of(outcome));
      continue;
    }
    e["synced_from"] = run_name;
    // Saved after each issue, so what was already moved in Jira stays recorded if a later issue
    // ends the sync.
    save(path, rec);
    line("@SYNC\t" + key + "\t" + issue + "\t" + outcome);
  }
  if (!dry) {
    // Written after the loop, so a sync cut short by an error does not become the one that later
    // crawls are measured against.
    entry["synced"] = {{"run", run_name}, {"started_at", start}, {"at", now()}};
    save(path, rec);
  }
  return {{"tracker", name},
          {"project", tr.project},
          {"closed", count["closed"]},
          {"reopened", count["reopened"]},
          {"updated", count["updated"]},
          {"kept", count["kept"]},
          {"gone", count["gone"]},
          {"failed", count["failed"]},
          {"dry_run", dry}};
}

}  // namespace zelto::send
