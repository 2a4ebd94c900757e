// The export server: the test that also sets it up (the folder made, the
// SFTP host key's fingerprint given back to be pinned), and the delivery of
// an export's files into its "Zelto exports" folder, taking over a folder
// of the earlier name where one is found.
#include "core/text.h"
#include "remote.h"

namespace zelto::xport {

namespace {

// Counted in code points, so a long server reply is never cut inside a UTF-8 character.
constexpr std::size_t MESSAGE_CHARS = 160;

bool known_protocol(const std::string& p) {
  return p == "sftp" || p == "ftps" || p == "ftp";
}

// Login happens in here, so a refusal throws before the caller holds a session. Only the SFTP
// branch fills fingerprint; for FTP and FTPS it stays empty.
std::unique_ptr<Remote> open(const Json& s, std::string& fingerprint) {
  if (field_of(s, "protocol") == "sftp") return open_sftp(s, fingerprint);
  return open_ftp(s);
}

// "exports//" becomes "exports", so joining "/" and a folder name gives a single slash.
std::string trimmed_folder(const Json& s) {
  std::string base = field_of(s, "folder");
  while (base.ends_with("/")) base.pop_back();
  return base;
}

}  // namespace

std::string field_of(const Json& s, const char* key) {
  auto it = s.find(key);
  if (it == s.end() || it->is_null()) return "";
  return it->is_string() ? it->get<std::string>() : cell_text(*it);
}

// Missing, null, zero or empty means the protocol's default. The setting is normally stored as
// text, so digits in a string are the usual case.
long port_of(const Json& s) {
  bool sftp = field_of(s, "protocol") == "sftp";
  auto it = s.find("port");
  if (it == s.end() || it->is_null() || (it->is_number() && it->get<long>() == 0) ||
      (it->is_string() && it->get<std::string>().empty())) {
    return sftp ? 22 : 21;
  }
  if (it->is_number_integer()) return it->get<long>();
  std::string t = strip(it->is_string() ? it->get<std::string>() : dumps(*it));
  std::size_t used = 0;
  long port = -1;
  try {
    port = std::stol(t, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // stol stops at the first character it cannot read: "22x" gives 22 with used 2 of 3, and is
  // refused here. Text too large for a long throws above and leaves port at -1.
  if (t.empty() || used != t.size() || port < 0 || port > 65535) {
    throw RemoteError("ValueError", "the port " + t + " is not a whole number from 0 to 65535");
  }
  return port;
}

// Empty levels are skipped, so "/a//b/" enters a, then b. The leading slash is lost that way: for
// an absolute folder the caller must cd("/") first.
void walk_into(Remote& r, const std::string& folder) {
  std::size_t at = 0;
  while (at <= folder.size()) {
    std::size_t next = folder.find('/', at);
    std::string level = folder.substr(at, next == std::string::npos ? next : next - at);
    if (!level.empty()) {
      try {
        r.cd(level);
      } catch (const RemoteError&) {
        // A level that exists but cannot be entered also lands here; the refused mkdir then ends
        // the walk with its own error.
        r.mkdir(level);
        r.cd(level);
      }
    }
    if (next == std::string::npos) break;
    at = next + 1;
  }
}

Json check(const Json& s) {
  std::string protocol = field_of(s, "protocol");
  if (!known_protocol(protocol) || field_of(s, "host").empty() || field_of(s, "user").empty()) {
    throw StopError("protocol, address and user are needed");
  }
  try {
    std::string fingerprint;
    std::unique_ptr<Remote> r = open(s, fingerprint);
    std::string folder = field_of(s, "folder");
    if (folder.starts_with("/")) r->cd("/");
    walk_into(*r, folder);
    r->close();
    if (protocol == "sftp") return {{"fingerprint", fingerprint}};
    return Json::object();
  } catch (const StopError&) {
    // Rethrown unchanged so that KeyChanged keeps its type and both keys for server_connect. This
    // handler must stay ahead of the std::exception one, which would flatten it to text.
    throw;
  } catch (const RemoteError& e) {
    throw StopError(field_of(s, "host") + " did not accept: " + e.kind() + ": " +
                    first_code_points(e.what(), MESSAGE_CHARS));
  } catch (const std::exception& e) {
    throw StopError(field_of(s, "host") +
                    " did not accept: Error: " + first_code_points(e.what(), MESSAGE_CHARS));
  }
}

// Works on its own copy of files: if a put throws midway, the caller's records gain no "remote",
// though earlier files are already on the server.
Json upload(Json files, const Json& s, const std::string& sub) {
  for (const char* need : {"protocol", "host", "user"}) {
    if (field_of(s, need).empty()) {
      throw StopError("The export server has no " + std::string(need) +
                      "; set the server up again in Settings, Connections.");
    }
  }
  std::string protocol = field_of(s, "protocol");
  // Without a pin any server could take the files and the login: the test
  // of the server pins its key first.
  if (protocol == "sftp" && field_of(s, "fingerprint").empty()) {
    throw StopError(
        "The export server's key is not pinned yet; test the server in Settings, Connections, "
        "then export again.");
  }
  std::string base = trimmed_folder(s);
  std::string root = base + "/" + std::string(FOLDER);
  std::string old = base + "/" + std::string(OLD_FOLDER);
  std::string fingerprint;
  std::unique_ptr<Remote> r = open(s, fingerprint);
  if (root.starts_with("/")) r->cd("/");
  if (protocol == "sftp") {
    if (!r->exists(root)) r->rename(old, root);
  } else {
    // Must come before walk_into, which would create root and leave the old folder behind. A false
    // result is ignored, as there may be no old folder.
    r->rename(old, root);
  }
  walk_into(*r, root);
  std::string shown = root;
  if (!sub.empty()) {
    walk_into(*r, sub);
    shown += "/" + sub;
  }
  while (shown.starts_with("/")) shown.erase(0, 1);
  std::string scheme = protocol == "sftp" ? "sftp" : protocol;
  for (Json& f : files) {
    std::string name = f.at("name").get<std::string>();
    r->put(f.at("path").get<std::string>(), name);
    f["remote"] = scheme + "://" + field_of(s, "host") + "/" + shown + "/" + name;
  }
  r->close();
  return files;
}

}  // namespace zelto::xport
