// Signing Google accounts in and out. Signing out removes the account from
// the token store under its lock and asks Google to revoke its refresh
// token; a failed revocation does not keep the account.
#include <unistd.h>

#include <cstdio>

#include "connect.h"
#include "core/endpoints.h"
#include "core/percent.h"
#include "folders/secrets/secrets.h"
#include "sources/client/client.h"
#include "sources/google/google.h"

namespace zelto::connect {

namespace {

constexpr double REVOKE_SECONDS = 15;

void revoke(const std::string& refresh_token) {
  http::Request q;
  q.method = "POST";
  q.url = endpoint("GOOGLE_OAUTH") + "/revoke";
  q.headers.set("Content-Type", "application/x-www-form-urlencoded");
  q.body = "token=" + percent_encode(refresh_token, "");
  q.follow_redirects = false;
  try {
    sources::fetch(q, REVOKE_SECONDS);
  } catch (const std::exception&) {
    // The account is forgotten here whether or not Google took note.
  }
}

// Standard output goes to standard error while the sign-in talks, so the
// answer line stays alone on standard output.
class StdoutToStderr {
 public:
  StdoutToStderr() : saved_(dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
  }
  ~StdoutToStderr() {
    std::fflush(stdout);
    if (saved_ >= 0) {
      dup2(saved_, STDOUT_FILENO);
      close(saved_);
    }
  }
  StdoutToStderr(const StdoutToStderr&) = delete;
  StdoutToStderr& operator=(const StdoutToStderr&) = delete;

 private:
  int saved_;
};

}  // namespace

Json google_connect() {
  std::filesystem::path client = client_file();
  if (!std::filesystem::exists(client)) {
    return Json{{"ok", false}, {"setup", true}, {"error", "Google connection is being set up"}};
  }
  std::string email;
  {
    StdoutToStderr quiet;
    email = google::google_signin(client.string(), {.scopes = google::SCOPES + " openid email"});
  }
  return Json{{"ok", true}, {"email", email}};
}

Json google_disconnect(const std::string& account) {
  std::vector<std::string> tokens;
  Json st = google::google_store_change([&](Json& store) {
    Json& accounts = store["accounts"];
    Json kept = Json::object();
    for (const auto& [email, record] : accounts.items()) {
      if (!account.empty() && email != account) {
        kept[email] = record;
        continue;
      }
      if (record.is_object() && record.contains("refresh_token") &&
          record["refresh_token"].is_string() &&
          !record["refresh_token"].get<std::string>().empty()) {
        tokens.push_back(record["refresh_token"].get<std::string>());
      }
    }
    accounts = kept;
  });
  for (const std::string& t : tokens) revoke(t);
  Json left = Json::array();
  for (const auto& [email, record] : st["accounts"].items()) left.push_back(email);
  return Json{{"ok", true}, {"accounts", left}};
}

std::optional<Json> token_blob() {
  std::optional<std::string> v = secrets::secret_get("zelto-google-token");
  if (!v || v->empty()) return std::nullopt;
  return base64_json(*v);
}

}  // namespace zelto::connect
