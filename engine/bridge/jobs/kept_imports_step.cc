/*
 * Brings the import files kept for a site into the job's crawl and reports, source by source, what
 * came of it. apply_kept_imports hands the work to dataimport, then has listed Search Console
 * pages asked for their status, and last prints a line per source and builds the object that
 * merge_outcomes lays over a job's outcomes. These steps share the settings table of crawl.sqlite,
 * where a source's line sits under "source_" plus its word, so the asking has to come after the
 * applying and before the lines are printed. A failure in applying or asking becomes a note and
 * does not end the job.
 */
#include "kept_imports_step.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/numbers.h"
#include "core/site.h"
#include "core/sqlite.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "sources/client/client.h"
#include "sources/dataimport/dataimport.h"
#include "sources/search_console/search_console.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

// A word that SOURCES does not list is shown as it stands, so a line can still be printed for it.
std::string name_of(const std::string& word) {
  for (const auto& [source, name] : dataimport::SOURCES) {
    if (source == word) return name;
  }
  return word;
}

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The source's line as the crawl now holds it.
std::string said_now(const fs::path& run_dir, const std::string& word) {
  // Opened afresh on each call, so it sees what earlier steps committed; a missing row, a null
  // value and an unreadable database all give an empty string.
  try {
    sql::Db db(run_dir / "crawl.sqlite", {.read_only = true, .create = false});
    auto row = db.query_one("SELECT value FROM settings WHERE key=?", {"source_" + word});
    return row && !(*row)[0].is_null() ? (*row)[0].as_text() : "";
  } catch (const std::exception&) {
    return "";
  }
}

// One line for what applying did to a source.
std::string line_of(const fs::path& run_dir, const std::string& word, const std::string& note) {
  const std::string name = name_of(word);
  if (note == "removed") return name + ": the rows a removed import brought left this crawl.";
  if (note == dataimport::LIVE_READ_KEPT)
    return name + ": the file kept for the site is not used on this crawl, because its live read " +
           "brought the same kinds of data (" + said_now(run_dir, word) + ").";
  return name + ": " + note + ".";
}

// As many listed pages as the live Search Console read asks for their
// status, in as long as its step may take.
constexpr long long kProbeCap = 200;
constexpr double kProbeBudgetS = 300;

// Splits at commas and drops empty items, without trimming spaces: "page,,query" gives "page" and
// "query", and an empty text gives no items. The last item has no comma after it, so the end of
// the text stands in for one, and the step past it ends the loop.
std::vector<std::string> items_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    if (comma > at) out.push_back(text.substr(at, comma - at));
    at = comma + 1;
  }
  return out;
}

std::string setting_of(sql::Db& db, const std::string& key) {
  auto row = db.query_one("SELECT value FROM settings WHERE key=?", {key});
  return row && !(*row)[0].is_null() ? (*row)[0].as_text() : "";
}

// Search Console's pages came from a kept export: the pages it lists that
// the crawl did not fetch are asked for their status as the live read asks
// them (a 404 or a 301 is then no orphan), and the source's line says how
// many. Gives the line, `note` when nothing was asked.
std::string probe_imported_pages(Job& job, const std::string& note) {
  sql::Db db(job.run_dir() / "crawl.sqlite", {.busy_timeout = 30, .create = false});
  const std::vector<std::string> kinds = items_of(setting_of(db, "source_gsc_imported"));
  if (std::find(kinds.begin(), kinds.end(), "page") == kinds.end()) return note;
  std::vector<std::string> failed = items_of(setting_of(db, "source_gsc_failed"));
  sources::Calls calls({.budget = kProbeBudgetS});
  // A stop ends the asking as a spent budget does.
  calls.pause = [&job, &calls](double seconds) {
    // Moving the deadline to the present is how the stop reaches the asking, and it is looked for
    // only when a pause begins: a sleep already under way runs its full length.
    if (job.stop_requested()) {
      calls.until = sources::monotonic();
      return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  };
  checks::Crawl crawl(job.run_dir());
  const std::size_t asked =
      gsc::probe_listed(db, &crawl, kProbeCap, calls, setting_of(db, "start"), failed);
  if (asked == 0) {
    db.commit();
    return note;
  }
  // The source's line is read again here, after the asking, and extended: "X" with 3 pages asked
  // becomes "X; 3 pages not in the crawl asked for their status".
  const std::string line = setting_of(db, "source_gsc") + "; " +
                           format_thousands(static_cast<std::int64_t>(asked)) +
                           (asked == 1 ? " page not in the crawl asked for its status"
                                       : " pages not in the crawl asked for their status");
  db.execute("INSERT OR REPLACE INTO settings (key, value) VALUES ('source_gsc', ?)", {line});
  db.commit();
  return line;
}

}  // namespace

std::vector<std::string> kept_import_sources(const fs::path& run_dir) {
  std::vector<std::string> out;
  try {
    const Json files = dataimport::kept(dataimport::run_start(run_dir.string()));
    // Going through SOURCES on the outside gives the words in its order, whatever the order of the
    // files, and the break lists a source once even when several files hold it.
    for (const auto& [word, name] : dataimport::SOURCES) {
      for (const Json& f : files) {
        const Json sources = f.value("sources", Json::array());
        if (sources.is_array() &&
            std::find(sources.begin(), sources.end(), Json(word)) != sources.end()) {
          out.push_back(word);
          break;
        }
      }
    }
  } catch (const std::exception&) {
    out.clear();  // the applying names what keeps them from the crawl
  }
  return out;
}

Json apply_kept_imports(Job& job) {
  Json applied;
  try {
    applied = dataimport::apply(job.run_dir().string(), {}, std::nullopt, true);
  } catch (const std::exception& e) {
    std::string why = e.what();
    // The reason is set inside a longer sentence that brings its own full stop, so one at its end
    // is dropped to avoid two.
    if (!why.empty() && why.back() == '.') why.pop_back();
    job.tag("@NOTE",
            {"sources", "The files kept for " + address_of(job.host()) +
                            " in Settings, Connections were not applied to this crawl: " + why +
                            ". The crawl keeps what it held; run its checks again once "
                            "the files can be read, or remove them there."});
    return Json::object();
  }
  const std::string gsc_note = applied.contains("gsc") && applied["gsc"].is_string()
                                   ? applied["gsc"].get<std::string>()
                                   : "";
  // Only rows an import has just brought are worth asking about; after a removal or where the live
  // read was kept, there are none from a file.
  if (!gsc_note.empty() && gsc_note != "removed" && gsc_note != dataimport::LIVE_READ_KEPT) {
    try {
      // Assigned only once the asking has succeeded: if it throws, the import's own note stays and
      // is what gets printed and returned.
      applied["gsc"] = probe_imported_pages(job, gsc_note);
    } catch (const std::exception& e) {
      std::string why = e.what();
      if (!why.empty() && why.back() == '.') why.pop_back();
      job.tag("@NOTE", {"sources",
                        "The pages the kept Search Console export lists that the "
                        "crawl did not fetch were not asked for their status: " +
                            why +
                            ". The Search Console checks judge only the "
                            "pages the crawl fetched."});
    }
  }
  Json out = Json::object();
  for (const auto& [word, note] : applied.items()) {
    const std::string text = note.is_string() ? note.get<std::string>() : "";
    say(line_of(job.run_dir(), word, text));
    // Printed but left out of the result, so that merge_outcomes does not overwrite the outcome
    // the live read gave this source.
    if (text == dataimport::LIVE_READ_KEPT) continue;
    // "removed" tells only what happened to the rows, so the caller gets the source's present line
    // instead, which may be empty.
    out[word] = text == "removed" ? said_now(job.run_dir(), word) : text;
  }
  return out;
}

// Where both hold a word, the import's text wins: {"gsc": "a"} merged with {"gsc": "b", "bing":
// "c"} gives {"gsc": "b", "bing": "c"}. Outcomes that are not an object, such as null, are
// replaced by an empty one first, even when nothing was imported.
void merge_outcomes(Json& outcomes, const Json& imported) {
  if (!outcomes.is_object()) outcomes = Json::object();
  for (const auto& [word, said] : imported.items()) outcomes[word] = said;
}

}  // namespace zelto::bridge
