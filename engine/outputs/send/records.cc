// The ground of the send and the sync: the run's tickets with their state
// and URL lists, the labels that tie an issue to its ticket, and the
// sent-issue record file, changed under a lock and replaced whole.
#include "core/files.h"
#include "core/json_parse.h"
#include "core/sqlite.h"
#include "crawl/templates/templates.h"
#include "folders/check_library/check_library.h"
#include "send.h"

namespace zelto::send {

std::string _slug(std::string_view key) {
  std::string out;
  bool in_run = false;
  for (char c : key) {
    bool keep = std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 128;
    // A "-" of the key itself is kept and ends a run, so "a|-b" gives "a--b".
    keep = keep || c == '_' || c == '.' || c == '-';
    if (keep) {
      out += c;
      in_run = false;
    } else if (!in_run) {
      out += '-';
      in_run = true;
    }
  }
  return out;
}

std::string zelto_label(std::string_view key) {
  return "zelto-" + _slug(key);
}

std::string legacy_label(std::string_view key) {
  return std::string(LEGACY_LABEL) + _slug(key);
}

Json tickets_of(const fs::path& run) {
  fs::path folder = run / "tickets";
  Json map = Json::object();
  // A run without tickets.json has no tickets and isn't an error; one whose content isn't a list
  // is.
  if (fs::exists(folder / "tickets.json")) {
    Json list = loads(read_file(folder / "tickets.json"));
    if (!list.is_array()) throw Error("The run's tickets.json is not a list of tickets.");
    const library::Library& lib = library::shared();
    for (const Json& t : list) {
      if (!t.is_object() || !t.contains("key") || !t["key"].is_string()) {
        throw Error("The run's tickets.json holds a ticket without a key.");
      }
      auto check = t.find("check");
      if (check != t.end() && check->is_string() && lib.retired(check->get<std::string>()))
        continue;
      // When a key occurs twice, the later ticket replaces the earlier one.
      map[t["key"].get<std::string>()] = t;
    }
  }
  std::map<std::string, std::string> states;
  {
    // The inner block closes the database before the URL lists are read.
    sql::Db db(run / "crawl.sqlite", {.read_only = true});
    for (const sql::Row& r : db.query("SELECT key, state FROM tickets")) {
      states[r[0].as_text()] = r[1].as_text();
    }
  }
  for (auto& [key, t] : map.items()) {
    auto st = states.find(key);
    // A ticket without a row in the database counts as open, so a send without keys includes it.
    t["state"] = st == states.end() ? "open" : st->second;
    std::string file = templates::ticket_base(key) + ".urls.txt";
    t["file"] = file;
    std::string text;
    // The result isn't checked, so a ticket without a URL list doesn't stop the run.
    try_read_file(folder / file, text);
    std::string lf;
    // Brings line ends to "\n": "a\r\nb\rc" becomes "a\nb\nc". The "\n" after a "\r" is skipped so
    // that a pair doesn't give two.
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r') {
        lf += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        lf += text[i];
      }
    }
    t["urls_text"] = lf;
  }
  return map;
}

Json load(const fs::path& path) {
  std::string text;
  if (!try_read_file(path, text)) return Json::object();
  Json j = try_parse_json(text);
  // Anything but a record of connections starts a new record.
  return j.is_object() ? j : Json::object();
}

void save(const fs::path& path, const Json& rec) {
  // A bare file name has no parent, and there is then no folder to create.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  // The lock sits on a file of its own because write_atomic replaces path by renaming; a lock on
  // path itself would stay with the replaced file.
  fs::path lock_file = path;
  lock_file += ".lock";
  FileLock lock(lock_file);
  write_atomic(path, dumps(rec, {.indent = 1, .item_separator = ","}));
}

}  // namespace zelto::send
