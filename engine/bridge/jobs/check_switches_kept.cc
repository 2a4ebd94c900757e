/*
 * Copies the check switches of one property from the settings in the data folder into the crawl's
 * own database, before run_audit starts the audit. The crawl's start address, or failing that its
 * folder's host key, picks the property. A std::exception on the way becomes a note, so the audit
 * still starts.
 */
#include "check_switches_kept.h"

#include "core/errors.h"
#include "core/sqlite.h"
#include "crawl/settings/settings.h"
#include "folders/runs/runs.h"

namespace zelto::bridge {

namespace {

// The site the crawl was made of: its start address, else the host key its
// folder was filed under.
std::string site_of_run(sql::Db& db, const std::filesystem::path& run) {
  auto row = db.query_one("SELECT value FROM settings WHERE key='start'");
  std::string start = row ? (*row)[0].as_text() : "";
  return start.empty() ? runs::host_of_run(run) : start;
}

}  // namespace

void keep_check_switches(Job& job, const std::filesystem::path& run) {
  // Declared outside the try so that the note can name the property if the failure came after the
  // site was read.
  std::string site;
  try {
    sql::Db db(run / "crawl.sqlite", {.create = false});
    site = site_of_run(db, run);
    const Json d = settings::load(job.data());
    const Json switches = settings::check_switches(settings::for_property(d, site));
    // Reached only once the settings have loaded, so a failed load leaves the earlier row as it
    // was.
    db.execute("INSERT OR REPLACE INTO settings(key, value) VALUES('check_switches', ?)",
               {dumps(switches)});
    db.commit();
  } catch (const std::exception& e) {
    std::string why = e.what();
    if (!why.empty() && why.back() != '.') why += '.';
    job.tag("@NOTE", {"switches",
                      "The check switches" +
                          (site.empty() ? std::string() : " of " + settings::property_name(site)) +
                          " could not be read, so the checks run with the switches "
                          "this crawl had before: " +
                          why +
                          " Correct crawl-settings.json, then run the checks "
                          "again."});
  }
}

}  // namespace zelto::bridge
