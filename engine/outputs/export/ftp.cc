// FTP and explicit FTPS (AUTH TLS before the login, then PBSZ 0 and PROT P)
// on libcurl. Each command is a quote command on a connection of its own
// (libcurl cannot carry on after a refused quote command, nor after a
// bodiless one), with an absolute path made from the login folder (libcurl
// reports it) and the folders entered since, so no command depends on
// where the last one left a connection. The
// server's certificate is verified against the system's authorities (or
// ZELTO_CA_FILE) and must name the host. Names holding CR or LF are
// refused: they would end the command line and start another.
#include <curl/curl.h>

#include <cstdio>
#include <vector>

#include "core/endpoints.h"
#include "core/percent.h"
#include "remote.h"

namespace zelto::xport {

namespace {

constexpr long WAIT_SECONDS = 20;

std::string kind_of(CURLcode c) {
  switch (c) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "NameResolutionError";
    case CURLE_COULDNT_CONNECT:
      return "ConnectionRefusedError";
    case CURLE_OPERATION_TIMEDOUT:
      return "TimeoutError";
    case CURLE_LOGIN_DENIED:
      return "LoginDenied";
    case CURLE_PEER_FAILED_VERIFICATION:
      return "CertificateError";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_USE_SSL_FAILED:
      return "TLSError";
    case CURLE_QUOTE_ERROR:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_UPLOAD_FAILED:
    case CURLE_FTP_COULDNT_RETR_FILE:
      return "FTPReplyError";
    case CURLE_READ_ERROR:
      return "FileError";
    default:
      return "FTPError";
  }
}

void refuse_line_ends(const std::string& name) {
  if (name.find_first_of("\r\n") != std::string::npos) {
    throw StopError("The name \"" + name +
                    "\" holds a line break, which FTP cannot send; rename it and try again.");
  }
}

class FtpRemote : public Remote {
 public:
  explicit FtpRemote(const Json& s) : s_(s), h_(curl_easy_init()) {
    if (!h_) throw RemoteError("FTPError", "libcurl could not start a connection");
    long port = port_of(s);
    base_ = "ftp://" + field_of(s, "host") + ":" + std::to_string(port) + "/";
    curl_easy_setopt(h_, CURLOPT_USERNAME, field_of(s, "user").c_str());
    curl_easy_setopt(h_, CURLOPT_PASSWORD, field_of(s, "password").c_str());
    curl_easy_setopt(h_, CURLOPT_CONNECTTIMEOUT, WAIT_SECONDS);
    curl_easy_setopt(h_, CURLOPT_SERVER_RESPONSE_TIMEOUT, WAIT_SECONDS);
    curl_easy_setopt(h_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h_, CURLOPT_LOW_SPEED_TIME, WAIT_SECONDS);
    curl_easy_setopt(h_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h_, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h_, CURLOPT_ERRORBUFFER, error_);
    if (field_of(s, "protocol") == "ftps") {
      curl_easy_setopt(h_, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
      curl_easy_setopt(h_, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
      std::string ca = ca_file();
      if (!ca.empty()) curl_easy_setopt(h_, CURLOPT_CAINFO, ca.c_str());
    }
    // The login, and the folder it lands in. A refusal leaves the
    // constructor, so the destructor would not end the handle.
    try {
      command({});
    } catch (...) {
      curl_easy_cleanup(h_);
      h_ = nullptr;
      throw;
    }
    char* entry = nullptr;
    curl_easy_getinfo(h_, CURLINFO_FTP_ENTRY_PATH, &entry);
    std::string e = entry ? entry : "/";
    login_ = e.empty() ? "/" : e;
  }
  ~FtpRemote() override {
    if (h_) curl_easy_cleanup(h_);
  }

  void cd(const std::string& name) override {
    refuse_line_ends(name);
    if (name == "/") {
      here_ = {};
      absolute_ = true;
      return;
    }
    std::vector<std::string> next = here_;
    next.push_back(name);
    command({"CWD " + path_of(next)});
    here_ = std::move(next);
  }

  void mkdir(const std::string& name) override {
    refuse_line_ends(name);
    command({"MKD " + child(name)});
  }

  bool exists(const std::string& path) override {
    try {
      command({"CWD " + resolved(path)});
      return true;
    } catch (const RemoteError&) {
      return false;
    }
  }

  bool rename(const std::string& from, const std::string& to) override {
    refuse_line_ends(from);
    refuse_line_ends(to);
    try {
      command({"RNFR " + resolved(from), "RNTO " + resolved(to)});
      return true;
    } catch (const RemoteError&) {
      return false;
    }
  }

  void put(const fs::path& local, const std::string& name) override {
    refuse_line_ends(name);
    std::FILE* f = std::fopen(local.c_str(), "rb");
    if (!f) throw FileError("Zelto could not read " + local.string() + ".");
    std::string url = base_ + "%2F";
    std::string dir = path_of(here_);
    for (std::size_t at = 1; at < dir.size();) {
      std::size_t next = dir.find('/', at);
      url += percent_encode(dir.substr(at, next == std::string::npos ? next : next - at), "") + "/";
      if (next == std::string::npos) break;
      at = next + 1;
    }
    url += percent_encode(name, "");
    curl_easy_setopt(h_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h_, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h_, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(h_, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(h_, CURLOPT_READDATA, f);
    curl_easy_setopt(h_, CURLOPT_TRANSFERTEXT, 0L);
    CURLcode c = curl_easy_perform(h_);
    std::fclose(f);
    curl_easy_setopt(h_, CURLOPT_UPLOAD, 0L);
    if (c != CURLE_OK) fail(c);
  }

  void close() override {
    // libcurl sends QUIT when the handle ends; a refused QUIT is no failure
    // worth reporting once every file is on the server.
    curl_easy_cleanup(h_);
    h_ = nullptr;
  }

 private:
  [[noreturn]] void fail(CURLcode c) {
    std::string said = error_[0] ? error_ : curl_easy_strerror(c);
    throw RemoteError(kind_of(c), said);
  }

  // Runs quote commands on the login folder's listing, bodiless.
  void command(const std::vector<std::string>& quotes) {
    curl_slist* list = nullptr;
    for (const std::string& q : quotes) list = curl_slist_append(list, q.c_str());
    error_[0] = '\0';
    curl_easy_setopt(h_, CURLOPT_URL, base_.c_str());
    curl_easy_setopt(h_, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h_, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h_, CURLOPT_QUOTE, list);
    CURLcode c = curl_easy_perform(h_);
    curl_easy_setopt(h_, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(list);
    if (c != CURLE_OK) fail(c);
  }

  std::string path_of(const std::vector<std::string>& levels) const {
    std::string p = absolute_ ? "/" : login_;
    for (const std::string& l : levels) {
      if (!p.ends_with("/")) p += "/";
      p += l;
    }
    return p;
  }

  std::string child(const std::string& name) const {
    std::vector<std::string> next = here_;
    next.push_back(name);
    return path_of(next);
  }

  // A path relative to the current folder (or absolute) as an absolute one.
  std::string resolved(const std::string& path) const {
    if (path.starts_with("/")) return path;
    std::string p = path_of(here_);
    return p + (p.ends_with("/") ? "" : "/") + path;
  }

  Json s_;
  CURL* h_;
  char error_[CURL_ERROR_SIZE] = {};
  std::string base_, login_;
  std::vector<std::string> here_;
  bool absolute_ = false;
};

}  // namespace

std::unique_ptr<Remote> open_ftp(const Json& s) {
  return std::make_unique<FtpRemote>(s);
}

}  // namespace zelto::xport
