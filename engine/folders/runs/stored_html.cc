// The stored HTML pages of a run, for modules that read every page's
// markup (the saved-prompts run): HTML responses with status 200 whose
// body reads back, in the order they were fetched.
#include "core/errors.h"
#include "folders/bodies/zelto_bodies.h"
#include "run_files.h"
#include "zelto_runs.h"

namespace zelto::runs {

std::pair<long long, std::vector<std::pair<std::string, std::string>>> stored_html(
    const fs::path& run_dir) {
  sql::Db db = open_crawl_db(run_dir);
  bodies::RawBodies store(run_dir.string());
  std::vector<std::pair<std::string, std::string>> pages;
  db.each(
      "SELECT url, body_hash FROM responses WHERE status = 200 AND content_type LIKE "
      "'%html%' AND coalesce(body_hash, '') <> '' ORDER BY fetched_at, url",
      {}, [&](const sql::Row& row) {
        try {
          if (auto body = store.get(row[1].as_text())) pages.emplace_back(row[0].as_text(), *body);
        } catch (const bodies::BodyError&) {
          // a damaged frame leaves that page out
        }
        return true;
      });
  return {static_cast<long long>(pages.size()), std::move(pages)};
}

}  // namespace zelto::runs
