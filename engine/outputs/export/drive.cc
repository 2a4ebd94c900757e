// The Google Drive delivery: files and folders into "Zelto exports" at the
// top of the account's My Drive, through the Drive API v3. Folders are
// found by name or made; a file already there under the same name gets its
// content replaced (PATCH on its id), so its link stays from one export to
// the next. Content goes up by a resumable upload in one PUT, streamed from
// the file. The sign-in asks for Drive access to the files Zelto made, so
// every search sees only those.
#include <curl/curl.h>
#include <sys/stat.h>

#include <cstdio>

#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <thread>

#include "core/endpoints.h"
#include "core/percent.h"
#include "export.h"
#include "sources/client/client.h"
#include "sources/google/google.h"

namespace zelto::xport {

namespace {

constexpr int TRIES = 3;
constexpr double WAIT_SECONDS = 900;
constexpr std::string_view FOLDER_TYPE = "application/vnd.google-apps.folder";
constexpr std::string_view ARROW = " \u203A ";
constexpr std::string_view UNREACHABLE =
    "Google Drive is not reachable: check the internet connection, then try again.";
constexpr int RETRIED[] = {429, 500, 502, 503, 504};

const std::map<std::string, std::string> MEDIA = {
    {".csv", "text/csv"},
    {".txt", "text/plain"},
    {".md", "text/markdown"},
    {".json", "application/json"},
    {".html", "text/html"},
    {".pdf", "application/pdf"},
    {".zip", "application/zip"},
    {".xml", "application/xml"},
    {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".gz", "application/gzip"}};

std::string media_type(const std::string& name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return "application/octet-stream";
  std::string ext = name.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto it = MEDIA.find(ext);
  return it == MEDIA.end() ? "application/octet-stream" : it->second;
}

// Python's urlencode: spaces as "+", all but letters, digits and "_.-~" escaped.
std::string form(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '_' || c == '.' || c == '-' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

bool retried_reason(const std::string& raw) {
  for (const std::string& r : google::drive_reasons(raw).first) {
    for (std::string_view want : google::DRIVE_RETRY) {
      if (r == want) return true;
    }
  }
  return false;
}

std::size_t keep_body(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

std::size_t keep_header(char* data, std::size_t size, std::size_t n, void* out) {
  std::string line(data, size * n);
  std::size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string value = line.substr(colon + 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    static_cast<http::Headers*>(out)->add(line.substr(0, colon), value);
  }
  return size * n;
}

// A file's bytes streamed from its start as the request body: the file is
// never held in memory whole.
http::Response put_file(const std::string& method, const std::string& url,
                        const http::Headers& headers, const fs::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) throw FileError("Zelto could not read " + file.string() + ".");
  std::error_code ec;
  curl_off_t size = static_cast<curl_off_t>(fs::file_size(file, ec));
  CURL* h = curl_easy_init();
  curl_slist* list = nullptr;
  for (const auto& name : {"Authorization", "Content-Type"}) {
    if (auto v = headers.get(name))
      list = curl_slist_append(list, (std::string(name) + ": " + *v).c_str());
  }
  list = curl_slist_append(list, "Expect:");
  http::Response r;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(h, CURLOPT_READDATA, f);
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, size);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(WAIT_SECONDS));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(WAIT_SECONDS));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https,http");
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, keep_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, keep_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &r.headers);
  std::string ca = ca_file();
  if (!ca.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
  CURLcode c = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(list);
  curl_easy_cleanup(h);
  std::fclose(f);
  if (c != CURLE_OK) throw http::RequestError("ConnectError", curl_easy_strerror(c));
  r.status = static_cast<int>(status);
  return r;
}

// The id of a file or folder Drive named in its answer; a StopError when
// the answer holds none, as a Drive that answers so cannot take the export.
std::string id_of(const Json& file, const std::string& name) {
  auto id = file.is_object() ? file.find("id") : file.end();
  if (id == file.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) {
    throw StopError("Google Drive answered without an id for " + name +
                    ", so the export stopped there; try again later.");
  }
  return id->get<std::string>();
}

// One upload's state, shared by its inner operations.
struct Upload {
  std::string email, token;
  DriveCall call;
  std::string files = endpoint("GOOGLE_API") + "/drive/v3/files";
  std::string uploads = endpoint("GOOGLE_API") + "/upload/drive/v3/files";
  std::string folders = endpoint("GOOGLE_DRIVE") + "/drive/folders/";
  Json out = Json::array();

  Json find(const std::string& name, const std::string& parent, bool folder) {
    std::string query = "name=" + q(name) + " and " + q(parent) +
                        " in parents and trashed=false and mimeType" + (folder ? "=" : "!=") + "'" +
                        std::string(FOLDER_TYPE) + "'";
    std::string url =
        files + "?q=" + form(query) + "&fields=" + form("files(id,webViewLink)") + "&spaces=drive";
    Json a = call("GET", url, token, {}, {}).answer;
    auto f = a.find("files");
    if (f == a.end() || !f->is_array() || f->empty()) return nullptr;
    return (*f)[0];
  }

  std::string folder(const std::string& name, const std::string& parent) {
    Json found = find(name, parent, true);
    if (!found.is_null()) return id_of(found, name);
    Json meta = {{"name", name}, {"mimeType", FOLDER_TYPE}, {"parents", Json::array({parent})}};
    Json a = call("POST", files + "?fields=id", token, {.json = meta}, {}).answer;
    return id_of(a, name);
  }

  void put(const fs::path& path, const std::string& name, const std::string& parent,
           const std::string& where) {
    std::error_code ec;
    std::uintmax_t size = fs::file_size(path, ec);
    if (ec) throw FileError("Zelto could not read " + path.string() + ": " + ec.message() + ".");
    std::string type = media_type(name);
    Json old = find(name, parent, false);
    http::Headers h;
    h.set("X-Upload-Content-Type", type);
    h.set("X-Upload-Content-Length", std::to_string(size));
    const std::string query = "?uploadType=resumable&fields=id,name,webViewLink";
    DriveAnswer opened =
        old.is_null() ? call("POST", uploads + query, token,
                             {.json = Json{{"name", name}, {"parents", Json::array({parent})}}}, h)
                      : call("PATCH", uploads + "/" + id_of(old, name) + query, token,
                             {.json = Json::object()}, h);
    std::optional<std::string> location = opened.headers.get("Location");
    if (!location || location->empty()) {
      throw StopError("Google Drive did not start the upload of " + name + ".");
    }
    http::Headers c;
    c.set("Content-Type", type);
    c.set("Content-Length", std::to_string(size));
    Json a = call("PUT", *location, token, {.file = path}, c).answer;
    std::string link;
    auto l = a.find("webViewLink");
    if (l != a.end() && l->is_string()) link = l->get<std::string>();
    if (link.empty() && !old.is_null()) {
      auto o = old.find("webViewLink");
      if (o != old.end() && o->is_string()) link = o->get<std::string>();
    }
    out.push_back({{"name", name}, {"url", link}, {"remote", where + std::string(ARROW) + name}});
  }

  std::optional<std::string> send(const fs::path& path, const std::string& name,
                                  const std::string& parent, const std::string& where) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
      put(path, name, parent, where);
      return std::nullopt;
    }
    std::string id = folder(name, parent);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      if (n.starts_with(".")) continue;
      send(path / n, n, id, where + std::string(ARROW) + name);
    }
    return id;
  }
};

// The access token of a signed-in account, or the user's sentence.
std::string token_of(const std::string& email) {
  Json st = google::google_store();
  auto accounts = st.find("accounts");
  if (accounts == st.end() || !accounts->is_object() || !accounts->contains(email)) {
    throw StopError(email +
                    " is not signed in to Zelto. In Settings, Connections, Sign in with Google "
                    "with that account.");
  }
  std::optional<std::string> token;
  try {
    token = google::google_token(email);
  } catch (const sources::HttpStatusError&) {
    throw StopError("Google ended the sign-in of " + email +
                    ". In Settings, Connections, Sign in with Google again with that account.");
  } catch (const std::exception&) {
    throw StopError(std::string(UNREACHABLE));
  }
  if (!token || token->empty()) throw StopError("Connect Google in Settings, Connections first.");
  return *token;
}

}  // namespace

std::string q(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\'') {
      out += "\\'";
    } else {
      out += c;
    }
  }
  return out + "'";
}

DriveAnswer drive_http(const std::string& email, const std::string& method, const std::string& url,
                       const std::string& token, const DriveBody& body,
                       const http::Headers& headers, const Sleep& sleep) {
  http::ClientOptions options;
  options.ca_file = ca_file();
  http::CurlClient client(options);
  http::Request r;
  r.method = method;
  r.url = url;
  r.timeout = 0;
  r.idle_timeout = WAIT_SECONDS;
  r.max_body = std::size_t(64) << 20;
  r.follow_redirects = false;
  r.headers.set("Authorization", "Bearer " + token);
  for (const auto& name :
       {"X-Upload-Content-Type", "X-Upload-Content-Length", "Content-Type", "Content-Length"}) {
    if (auto v = headers.get(name)) r.headers.set(name, *v);
  }
  if (body.json) {
    r.body = dumps(*body.json);
    r.headers.set("Content-Type", "application/json; charset=UTF-8");
  }
  for (int n = 0; n < TRIES; ++n) {
    http::Response a;
    try {
      // A file goes from its start on every try; the upload address takes it whole.
      a = body.file ? put_file(method, url, r.headers, *body.file) : client.send(r);
    } catch (const http::RequestError&) {
      throw StopError(std::string(UNREACHABLE));
    }
    if (a.status >= 200 && a.status < 300) {
      bool blank = a.body.find_first_not_of(" \t\r\n") == std::string::npos;
      return {blank ? Json::object() : loads(a.body), a.headers};
    }
    bool again = n < TRIES - 1 && (std::find(std::begin(RETRIED), std::end(RETRIED), a.status) !=
                                       std::end(RETRIED) ||
                                   retried_reason(a.body));
    if (again) {
      double pause = 2 * std::pow(3, n);
      if (sleep) {
        sleep(pause);
      } else {
        std::this_thread::sleep_for(std::chrono::duration<double>(pause));
      }
      continue;
    }
    std::string said = google::drive_said(a.status, a.body, email);
    if (said.empty()) {
      said =
          "Google Drive returned status code " + std::to_string(a.status) + " for " + email + ".";
    }
    throw StopError(said);
  }
  throw StopError(std::string(UNREACHABLE));
}

Json drive_upload(const Json& sends, const std::string& email,
                  const std::optional<std::string>& token, const DriveCall& call) {
  Upload u;
  u.email = email;
  u.token = token ? *token : token_of(email);
  u.call =
      call ? call
           : DriveCall([email](const std::string& m, const std::string& url, const std::string& tok,
                               const DriveBody& b, const http::Headers& h) {
               return drive_http(email, m, url, tok, b, h);
             });
  std::string top = u.folder(std::string(FOLDER), "root");
  std::string where = "Google Drive (" + email + ")" + std::string(ARROW) + std::string(FOLDER);
  for (const Json& s : sends) {
    std::string name = s.at("name").get<std::string>();
    std::optional<std::string> id = u.send(s.at("path").get<std::string>(), name, top, where);
    if (id) {
      u.out.push_back({{"name", name},
                       {"url", u.folders + *id},
                       {"remote", where + std::string(ARROW) + name},
                       {"folder", true}});
    }
  }
  return u.out;
}

}  // namespace zelto::xport
