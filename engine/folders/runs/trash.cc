// Deleting crawls: each run folder goes to the desktop's Trash (the
// freedesktop.org trash, through GIO), where Put Back restores it. A crawl
// whose job still runs is refused, and a property is deleted only when none
// of its crawls runs.
#include <gio/gio.h>

#include "core/errors.h"
#include "folders/paths/paths.h"
#include "run_files.h"
#include "runs.h"

namespace zelto::runs {

namespace {

// A job.json that does not read as an object, or a job that job_running throws an Error on, counts
// as not running, so such a crawl can still be deleted.
bool job_alive(const fs::path& dir) {
  Json job = read_json_file(dir / "job.json");
  if (!job.is_object()) return false;
  try {
    return paths::job_running(job);
  } catch (const Error&) {
    return false;
  }
}

// Throws when the move fails, unlike the refusals below, which come back as a result with ok
// false. Both GIO objects are released before the throw.
void move_to_trash(const fs::path& dir) {
  GFile* file = g_file_new_for_path(dir.c_str());
  GError* error = nullptr;
  bool ok = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (!ok) {
    std::string why = error ? error->message : "the Trash refused it";
    if (error) g_error_free(error);
    throw Error("The crawl " + dir.filename().string() + " could not be moved to the Trash (" +
                why + "); nothing was deleted.");
  }
}

Json refused(const std::string& sentence) {
  return Json{{"ok", false}, {"error", sentence}};
}

}  // namespace

Json delete_crawl(const fs::path& runs, const std::string& run) {
  fs::path dir = paths::run_folder(runs, run);
  // A name with a leading dot is refused even when its folder exists; delete_property passes over
  // the same names.
  if (run.starts_with(".") || !fs::is_directory(dir)) {
    return refused("The crawl \"" + run + "\" is not stored on this computer.");
  }
  if (job_alive(dir)) {
    return refused("The crawl \"" + run + "\" is running: stop it first, then delete it.");
  }
  move_to_trash(dir);
  return Json{{"ok", true}, {"trashed", Json::array({run})}};
}

Json delete_property(const fs::path& runs, const std::string& host) {
  std::string key = host_key(host);
  if (key.empty()) return refused("No property was named; give the site's host.");
  // Crawls are gathered first and moved in a second loop, so a running crawl met last still
  // refuses the whole request before any folder has moved. It also keeps the folder unchanged
  // while it is being walked.
  std::vector<fs::path> crawls;
  std::error_code ec;
  // With the error code, a runs folder that cannot be opened ends the loop instead of throwing;
  // the result is then ok with an empty trashed list, as for a host without crawls.
  for (auto it = fs::directory_iterator(runs, ec); !ec && it != fs::end(it); it.increment(ec)) {
    if (it->path().filename().string().starts_with(".")) continue;
    if (!fs::is_regular_file(it->path() / "crawl.sqlite")) continue;
    std::string of;
    try {
      of = host_of_run(it->path());
    } catch (const Error&) {
      // A crawl whose host cannot be told is left alone, since nothing ties it to this property.
      continue;
    }
    if (of != key) continue;
    if (job_alive(it->path())) {
      return refused("A crawl of " + key + " is running: stop it first, then delete the property.");
    }
    crawls.push_back(it->path());
  }
  Json trashed = Json::array();
  for (const fs::path& dir : crawls) {
    move_to_trash(dir);
    trashed.push_back(dir.filename().string());
  }
  return Json{{"ok", true}, {"trashed", trashed}};
}

}  // namespace zelto::runs
