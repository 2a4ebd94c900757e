// The engine host's export words, answered in its process:
//   export --list                       {dests, places, all_places, server}
//   export RUN DEST [--to=T]            the export result, with "to" and,
//                                       once delivered, each file's "remote"
//                                       (and "url" on Google Drive)
//   drives get | put {"on": [ids]}      the places exports may go to
//   server status | connect {...} | forget
//   standard RUN FOLDER                 every table of the crawl as CSV
//                                       files in FOLDER (the Standard format)
//   deliver PATH gdrive:ACCOUNT|server  a file or a folder another output
//                                       wrote, sent (a folder's files go into
//                                       a folder of its name on the server)
// RUN arrives as the run folder's full path (the host checked its name).
// T is "" (the downloads folder), a full folder path, "gdrive:" and a
// signed-in account, or "server". The files of a delivery are written to
// the downloads folder first and stay there.
//
// The server setting, password and key pass phrase included, is kept whole
// in the secret item "zelto-export-server"; no answer ever holds the
// password or the pass phrase.
#include <algorithm>

#include "core/files.h"
#include "core/json_parse.h"
#include "export.h"
#include "folders/paths/paths.h"
#include "folders/secrets/secrets.h"
#include "remote.h"

namespace zelto::xport {

namespace {

constexpr std::string_view SERVER_ITEM = "zelto-export-server";
constexpr std::string_view SERVER_LABEL = "Zelto export server";
constexpr std::string_view DRIVES_FILE = "export-drives.json";
const std::vector<std::string> SERVER_FIELDS = {"protocol", "host", "port",   "user",
                                                "password", "key",  "folder", "fingerprint"};

Json stored_server() {
  std::optional<std::string> text = secrets::secret_get(SERVER_ITEM);
  if (!text) return Json::object();
  Json s = try_parse_json(*text);
  return s.is_object() ? s : Json::object();
}

// What the window may see of the server: never the password.
Json server_view(const Json& s) {
  if (field_of(s, "host").empty()) return {{"connected", false}};
  return {{"connected", true},
          {"protocol", field_of(s, "protocol")},
          {"host", field_of(s, "host")},
          {"port", field_of(s, "port")},
          {"user", field_of(s, "user")},
          {"folder", field_of(s, "folder")},
          {"plain", field_of(s, "protocol") == "ftp"},
          {"fingerprint", field_of(s, "fingerprint")}};
}

Json input_map(const std::string& input) {
  if (input.find_first_not_of(" \t\r\n") == std::string::npos) return Json::object();
  Json in = try_parse_json(input);
  if (!in.is_object()) throw StopError("The request's input is not a JSON map; send a map.");
  return in;
}

// The test of a server whose key is not the pinned one: both keys, so the
// person can compare them with the administrator's and choose.
Json key_changed(const Json& s, const KeyChanged& e) {
  return {{"ok", false},
          {"error", "The key of " + field_of(s, "host") + " changed: it shows " + e.shown +
                        ", where Zelto trusts " + e.pinned +
                        ". Nothing was sent and the server was not saved. If the server's "
                        "administrator changed its key, choose Trust the New Key; if not, "
                        "someone may stand between this computer and the server."},
          {"fingerprint", e.shown},
          {"pinned", e.pinned}};
}

Json server_connect(const std::string& input) {
  Json in = input_map(input);
  Json old = stored_server();
  Json s = Json::object();
  for (const std::string& k : SERVER_FIELDS) {
    if (k != "fingerprint") s[k] = field_of(in, k.c_str());
  }
  // The form never shows the password again: an empty one keeps the kept
  // one for the same server and user.
  bool same = field_of(old, "host") == field_of(s, "host") &&
              field_of(old, "user") == field_of(s, "user") &&
              field_of(old, "protocol") == field_of(s, "protocol");
  if (same && field_of(s, "password").empty()) s["password"] = field_of(old, "password");
  // The test is made with the key pinned for this host and port: a server
  // that shows another fails it. Only the person's choice ("trust": the
  // key they were shown) pins a new one.
  bool same_host = field_of(old, "host") == field_of(s, "host") &&
                   field_of(old, "port") == field_of(s, "port") &&
                   field_of(old, "protocol") == field_of(s, "protocol");
  const std::string pinned = same_host ? field_of(old, "fingerprint") : std::string();
  const std::string trust = field_of(in, "trust");
  s["fingerprint"] = trust.empty() ? pinned : trust;
  Json got;
  try {
    got = check(s);
  } catch (const KeyChanged& e) {
    return key_changed(s, e);
  } catch (const StopError& e) {
    return {{"ok", false}, {"error", e.what()}};
  }
  if (got.contains("fingerprint")) s["fingerprint"] = got["fingerprint"];
  if (!secrets::secret_set(SERVER_ITEM, dumps(s), SERVER_LABEL)) {
    return {{"ok", false},
            {"error",
             "The server works, but Zelto could not keep its setting: " + secrets::LAST_ERROR}};
  }
  Json out = server_view(s);
  out["ok"] = true;
  if (got.contains("fingerprint")) {
    // The key trusted by this test, said to the person once: "first" for a
    // server without a pinned key, "changed" for one whose key is another
    // than the pinned one.
    out["fingerprint"] = got["fingerprint"];
    if (pinned != field_of(s, "fingerprint")) out["trusted"] = pinned.empty() ? "first" : "changed";
  }
  return out;
}

Json answer_server(const std::string& action, const std::string& input) {
  if (action == "status") return server_view(stored_server());
  if (action == "connect") return server_connect(input);
  if (action == "forget") {
    secrets::secret_delete(SERVER_ITEM);
    return {{"ok", true}, {"connected", false}};
  }
  throw StopError("The server request takes status, connect or forget.");
}

fs::path drives_file() {
  return fs::path(paths::data_dir()) / DRIVES_FILE;
}

Json drives_on() {
  std::string text;
  if (!try_read_file(drives_file(), text)) return Json::array();
  Json d = try_parse_json(text);
  if (!d.is_object() || !d.contains("on") || !d["on"].is_array()) return Json::array();
  return d["on"];
}

Json all_places() {
  Json all = places();
  for (Json& p : google_places()) all.push_back(std::move(p));
  Json on = drives_on();
  for (Json& p : all) {
    std::string id = p["id"];
    p["on"] = id == "downloads" || std::find(on.begin(), on.end(), Json(id)) != on.end();
  }
  return all;
}

Json answer_drives(const std::string& action, const std::string& input) {
  if (action == "put") {
    Json in = input_map(input);
    Json on = Json::array();
    if (in.contains("on") && in["on"].is_array()) {
      for (const Json& id : in["on"]) {
        if (id.is_string() && id != "downloads") on.push_back(id);
      }
    }
    write_atomic(drives_file(), dumps(Json{{"on", on}}));
  } else if (action != "get") {
    throw StopError("The drives request takes get or put.");
  }
  return {{"on", drives_on()}, {"all_places", all_places()}};
}

Json export_list() {
  Json all = all_places();
  Json offered = Json::array();
  for (const Json& p : all) {
    if (p["on"].get<bool>()) offered.push_back(p);
  }
  return {{"dests", destinations()},
          {"places", offered},
          {"all_places", all},
          {"server", server_view(stored_server())}};
}

Json export_to(const fs::path& run, const std::string& dest, const std::string& to) {
  bool drive = to.starts_with(GDRIVE);
  bool server = to == "server";
  if (!to.empty() && !drive && !server && !fs::path(to).is_absolute()) {
    throw StopError("The export folder \"" + to +
                    "\" is not a full path; choose the folder again in Save To.");
  }
  fs::path out = to.empty() || drive || server ? fs::path(paths::downloads_dir()) : fs::path(to);
  Json r = export_run(run, dest, out);
  if (server) {
    Json s = stored_server();
    if (field_of(s, "host").empty()) {
      throw StopError("No export server is set up; choose A Server in Save To first.");
    }
    r["files"] = upload(r["files"], s);
    r["to"] = "server";
  } else if (drive) {
    std::string email = to.substr(GDRIVE.size());
    Json sent = drive_upload(r["files"], email);
    for (std::size_t i = 0; i < sent.size() && i < r["files"].size(); ++i) {
      r["files"][i]["remote"] = sent[i]["remote"];
      r["files"][i]["url"] = sent[i]["url"];
    }
    r["drive"] = sent;
    r["account"] = email;
    r["to"] = "gdrive";
  } else {
    r["to"] = to;
  }
  return r;
}

// The files of a folder another output wrote, in name order, as file
// records; a folder holding none is an error.
Json files_in(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.is_regular_file()) found.push_back(e.path());
  }
  if (found.empty()) {
    throw StopError("The folder " + folder.string() +
                    " holds no file to send; export again, then send it.");
  }
  std::sort(found.begin(), found.end());
  Json files = Json::array();
  for (const fs::path& f : found) {
    files.push_back({{"name", f.filename().string()}, {"path", f.string()}});
  }
  return files;
}

std::string option_to(const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    if (w.starts_with("--to=")) return w.substr(5);
  }
  return "";
}

}  // namespace

std::string host_request(const std::vector<std::string>& words, const std::string& input) {
  if (words.empty()) throw StopError("The export request needs a word.");
  const std::string& word = words[0];
  if (word == "drives") return dumps(answer_drives(words.size() > 1 ? words[1] : "", input));
  if (word == "server") return dumps(answer_server(words.size() > 1 ? words[1] : "", input));
  if (word == "deliver" && words.size() == 3 && words[2] == "server") {
    Json s = stored_server();
    if (field_of(s, "host").empty()) {
      throw StopError("No export server is set up; choose A Server in Save To first.");
    }
    fs::path path = words[1];
    Json files =
        fs::is_directory(path)
            ? upload(files_in(path), s, path.filename().string())
            : upload(Json::array({{{"name", path.filename().string()}, {"path", path.string()}}}),
                     s);
    Json sent = Json::array();
    for (const Json& f : files) sent.push_back(f["remote"]);
    return dumps(Json{{"to", "server"}, {"sent", sent}, {"files", files}});
  }
  if (word == "deliver" && words.size() == 3 && words[2].starts_with(GDRIVE)) {
    fs::path path = words[1];
    std::string email = words[2].substr(GDRIVE.size());
    Json sent = drive_upload(
        Json::array({{{"name", path.filename().string()}, {"path", path.string()}}}), email);
    // A folder is named by its own record; its files are in it.
    Json shown = Json::array();
    for (const Json& r : sent) {
      if (r.value("folder", false)) shown.push_back(r);
    }
    return dumps(
        Json{{"to", "gdrive"}, {"account", email}, {"drive", shown.empty() ? sent : shown}});
  }
  if (word == "standard" && words.size() == 3) return dumps(standard_tables(words[1], words[2]));
  if (word != "export") throw StopError("The export module does not answer " + word + ".");
  if (std::find(words.begin(), words.end(), "--list") != words.end()) return dumps(export_list());
  std::vector<std::string> plain;
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (!words[i].starts_with("--")) plain.push_back(words[i]);
  }
  if (plain.size() != 2) {
    throw StopError("The export request needs the crawl and the destination, or --list.");
  }
  return dumps(export_to(plain[0], plain[1], option_to(words)));
}

}  // namespace zelto::xport
