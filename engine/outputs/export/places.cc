// Where on this computer an export can be saved: the downloads folder, and
// the sync folders the cloud-storage apps keep (their own app uploads what
// lands there), each with "Zelto exports" inside; plus one place for every
// Google account signed in, whose exports go up through the Drive API. On
// Linux the cloud folders are the ones under ~/Library/CloudStorage that a
// user made, and ~/kDrive.
#include <cstdlib>

#include "export.h"
#include "folders/paths/paths.h"
#include "sources/google/google.h"

namespace zelto::xport {

namespace {

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

Json place(const std::string& id, const std::string& name, const fs::path& path) {
  return {{"id", id}, {"name", name}, {"path", path.string()}};
}

// " (Team)" for OneDrive-Team; nothing for a name without "-".
std::string account_suffix(const std::string& entry) {
  std::size_t dash = entry.find('-');
  return dash == std::string::npos ? "" : " (" + entry.substr(dash + 1) + ")";
}

std::string proton_name(const std::string& entry) {
  std::string account = entry.substr(std::string_view("ProtonDrive").size());
  while (account.starts_with("-")) account.erase(0, 1);
  while (account.ends_with("-")) account.pop_back();
  if (account.ends_with("-folder")) account.resize(account.size() - 7);
  return account.empty() ? "Proton Drive" : "Proton Drive (" + account + ")";
}

std::string lower_ascii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The place of one CloudStorage entry, or null when no rule fits it.
Json cloud_place(const fs::path& e) {
  std::string n = e.filename().string();
  if (n.starts_with("GoogleDrive-") && is_dir(e / "My Drive")) {
    return place(n, "Google Drive (" + n.substr(12) + ")", moved(e / "My Drive" / FOLDER));
  }
  if (n.starts_with("OneDrive")) return place(n, "OneDrive" + account_suffix(n), moved(e / FOLDER));
  if (n.starts_with("Dropbox")) return place(n, "Dropbox" + account_suffix(n), moved(e / FOLDER));
  if (n.starts_with("ProtonDrive")) return place(n, proton_name(n), moved(e / FOLDER));
  if (lower_ascii(n).starts_with("kdrive")) {
    return place(n, "kDrive" + account_suffix(n), moved(e / FOLDER));
  }
  return nullptr;
}

}  // namespace

std::string moved(const fs::path& path) {
  fs::path old = path.parent_path() / OLD_FOLDER;
  std::error_code ec;
  if (path.filename() == FOLDER && is_dir(old) && !fs::exists(fs::symlink_status(path, ec))) {
    fs::rename(old, path, ec);  // another process may have moved it first
  }
  return path.string();
}

Json places() {
  std::string downloads = env("ZELTO_DOWNLOADS");
  if (!downloads.empty()) return Json::array({place("downloads", "Downloads", downloads)});
  fs::path home = env("HOME");
  Json out = Json::array({place("downloads", "Downloads", paths::downloads_dir(false))});
  fs::path cloud = home / "Library" / "CloudStorage";
  if (is_dir(cloud)) {
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(cloud)) entries.push_back(e.path());
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    for (const fs::path& e : entries) {
      if (!is_dir(e) || e.filename().string().find(" (") != std::string::npos) continue;
      Json p = cloud_place(e);
      if (!p.is_null()) out.push_back(std::move(p));
    }
  }
  bool have_kdrive = false;
  for (const Json& p : out) have_kdrive |= p["name"].get<std::string>().starts_with("kDrive");
  if (!have_kdrive && is_dir(home / "kDrive")) {
    out.push_back(place("kdrive", "kDrive", moved(home / "kDrive" / FOLDER)));
  }
  fs::path icloud = home / "Library" / "Mobile Documents" / "com~apple~CloudDocs";
  if (is_dir(icloud)) out.push_back(place("icloud", "iCloud Drive", moved(icloud / FOLDER)));
  return out;
}

Json google_places(const Json* store) {
  Json st;
  if (store) {
    st = *store;
  } else {
    if (!env("ZELTO_DOWNLOADS").empty()) return Json::array();
    try {
      st = google::google_store();
    } catch (const std::exception&) {
      return Json::array();
    }
  }
  Json out = Json::array();
  auto accounts = st.find("accounts");
  if (accounts == st.end() || !accounts->is_object()) return out;
  for (const auto& [email, record] : accounts->items()) {
    out.push_back({{"id", "gapi:" + email},
                   {"name", "Google Drive (" + email + ")"},
                   {"path", std::string(GDRIVE) + email},
                   {"api", true}});
  }
  return out;
}

}  // namespace zelto::xport
