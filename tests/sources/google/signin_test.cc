// `bridge -m zelto_sources google-signin CLIENT` against the Google
// stand-in: the consent address, PKCE and state checked by the stand-in and
// the loopback page, the account kept in the token store, and no refresh
// token in any output or in the browser's environment.
#include <gtest/gtest.h>

#include <fstream>

#include "core/base64.h"
#include "core/files.h"
#include "core/json.h"
#include "google_standin_process.h"
#include "scratch_folder.h"

namespace zelto::google {
namespace {

namespace fs = std::filesystem;
using testkit::Finished;
using testkit::GoogleStandIn;

constexpr const char* REFRESH = "refresh-SECRET-7f3a";

// What the browser does: note its environment, then the steps of `script`
// with $1 the consent address and $R the loopback address.
void write_browser(const fs::path& dir, const std::string& script) {
  std::ofstream f(dir / "browser.sh");
  // Streaming a path writes it in double quotes, which the shell needs if the folder has a blank
  // in its name. The cd makes curl's relative file names land in the run folder, and parse_qs
  // undoes the percent-encoding so that $R can be used as an address.
  f << "#!/bin/sh\n"
    << "cd " << (dir / "run") << "\n"
    << "env > " << (dir / "browser-env.txt") << "\n"
    << "R=$(/usr/bin/python3 -c 'import sys, urllib.parse as u; "
       "print(u.parse_qs(u.urlsplit(sys.argv[1]).query)[\"redirect_uri\"][0])' \"$1\")\n"
    << "CA=" << (dir / "stand-in" / "ca.pem") << "\n"
    << script << "\n";
  // The text has to be on disk and the file executable before the program starts it as its
  // browser.
  f.close();
  fs::permissions(dir / "browser.sh", fs::perms::owner_all);
}

struct SignIn {
  fs::path dir;
  // Held for as long as the struct, so the request log can still be read after the program has
  // ended.
  std::unique_ptr<GoogleStandIn> google;
  Finished ran;

  SignIn(const std::string& name, const std::string& browser, std::vector<std::string> options = {},
         std::string client = "") {
    dir = testkit::scratch_folder("google-signin", name);
    options.insert(options.end(), {"--refresh-token", REFRESH});
    google = std::make_unique<GoogleStandIn>(dir / "stand-in", options);
    write_browser(dir, browser);
    // An empty client stands for the default file of an installed application, with a client
    // secret the tests can look for.
    if (client.empty())
      client = R"({"installed": {"client_id": "cid-1", "client_secret": "cs-9"}})";
    write_atomic(dir / "client.json", client);
    fs::create_directories(dir / "home");
    std::vector<std::string> env = {
        "HOME=" + (dir / "home").string(),
        "PATH=/usr/bin:/bin",
        "ZELTO_DATA=" + (dir / "data").string(),
        "ZELTO_SECRETS_FILE=1",
        "ZELTO_BROWSER=" + (dir / "browser.sh").string(),
        "ZELTO_CA_FILE=" + google->ca().string(),
        "ZELTO_ENDPOINT_GOOGLE_CONSENT=" + google->base(),
        "ZELTO_ENDPOINT_GOOGLE_OAUTH=" + google->base(),
        "ZELTO_ENDPOINT_GOOGLE_USERINFO=" + google->base(),
    };
    ran = testkit::run_with_env({std::string(ZELTO_ENGINE_DIR) + "/app/bridge", "-m",
                                 "zelto_sources", "google-signin", (dir / "client.json").string()},
                                env, dir / "run");
  }

  // Gives null both when there is no secrets file and when the file has no token item, so a null
  // result means that no account was kept. The item is Base64 of JSON inside a JSON file, hence
  // the two parses.
  Json store() const {
    std::string text;
    if (!try_read_file(dir / "data" / "secrets.json", text)) return nullptr;
    Json items = Json::parse(text);
    if (!items.contains("zelto-google-token")) return nullptr;
    return Json::parse(*base64_decode(items["zelto-google-token"].get<std::string>()));
  }
  // A file that cannot be read gives an empty string and no error.
  std::string file(const char* name) const {
    std::string text;
    try_read_file(dir / name, text);
    return text;
  }
  std::vector<Json> requests_to(const std::string& path) const {
    std::vector<Json> out;
    for (auto& r : google->requests()) {
      if (r["path"] == path) out.push_back(r);
    }
    return out;
  }
};

TEST(GoogleSignIn, KeepsTheAccountAfterCheckingVerifierAndState) {
  SignIn s("granted",
           "curl --cacert \"$CA\" -sL -o page.html \"$1\"\n"
           "curl -s -o /dev/null -w '%{http_code}' \"$R/favicon.ico\" > icon.txt");
  ASSERT_EQ(s.ran.status, 0) << s.ran.err;
  EXPECT_EQ(s.ran.out,
            "signed in: Google Search Console and Google Analytics read only, Google Drive for "
            "the files Zelto makes, as user@example.com\n");
  Json st = s.store();
  ASSERT_TRUE(st.is_object()) << "the token store was not written";
  EXPECT_EQ(st["default"], "user@example.com");
  EXPECT_EQ(st["accounts"]["user@example.com"], (Json{{"client_id", "cid-1"},
                                                      {"client_secret", "cs-9"},
                                                      {"refresh_token", REFRESH},
                                                      {"email", "user@example.com"}}));

  auto consent = s.requests_to("/o/oauth2/v2/auth");
  ASSERT_EQ(consent.size(), 1u);
  // JSON arrays compare in order, so this fixes the order of the parameters as well as their
  // names.
  EXPECT_EQ(consent[0]["params"],
            Json::parse(R"(["client_id", "redirect_uri", "response_type", "scope", "access_type",
                "prompt", "code_challenge", "code_challenge_method", "state"])"));
  const Json& c = consent[0]["consent"];
  EXPECT_EQ(c["scope"],
            "https://www.googleapis.com/auth/webmasters.readonly "
            "https://www.googleapis.com/auth/analytics.readonly "
            "https://www.googleapis.com/auth/drive.file");
  EXPECT_EQ(c["code_challenge_method"], "S256");
  // A SHA-256 digest has 32 bytes, or 256 bits; at 6 bits a character, Base64url without padding
  // needs 43.
  EXPECT_EQ(c["code_challenge"].get<std::string>().size(), 43u);
  EXPECT_GE(c["state"].get<std::string>().size(), 16u);
  auto token = s.requests_to("/token");
  ASSERT_EQ(token.size(), 1u);
  EXPECT_EQ(token[0]["status"], 200) << "the stand-in accepted the verifier";
  // OAuth requires the token request to repeat the redirect address of the consent request. The
  // two are compared with each other because the test does not fix the loopback address.
  EXPECT_EQ(token[0]["form"]["redirect_uri"], c["redirect_uri"]);
  // 43 characters is also the shortest verifier RFC 7636 allows.
  EXPECT_EQ(token[0]["form"]["code_verifier"].get<std::string>().size(), 43u);

  // The refresh token reaches no output and not the browser's environment;
  // the consent address is on standard error for a computer without a browser.
  EXPECT_EQ(s.ran.out.find(REFRESH), std::string::npos);
  EXPECT_EQ(s.ran.err.find(REFRESH), std::string::npos);
  EXPECT_EQ(s.file("browser-env.txt").find(REFRESH), std::string::npos);
  EXPECT_NE(s.ran.err.find("/o/oauth2/v2/auth?client_id=cid-1"), std::string::npos) << s.ran.err;
  EXPECT_EQ(s.ran.err.find("cs-9"), std::string::npos) << "no client secret on standard error";
  EXPECT_EQ(s.file("run/page.html"),
            "<!doctype html><meta charset=\"utf-8\"><title>Zelto</title><p "
            "style=\"font:16px -apple-system,sans-serif;margin:3em\">Zelto has the answer from "
            "Google. You can close this tab and go back to Zelto.</p>");
}

TEST(GoogleSignIn, ARefusalEndsWithGooglesWord) {
  SignIn s("denied", "curl --cacert \"$CA\" -sL -o page.html \"$1\"", {"--consent", "deny"});
  EXPECT_NE(s.ran.status, 0);
  EXPECT_NE(s.ran.err.find("Google did not give access: access_denied."), std::string::npos)
      << s.ran.err;
  EXPECT_TRUE(s.store().is_null()) << "nothing is stored";
  // A refusal brings no code, so there is nothing to exchange for a token.
  EXPECT_TRUE(s.requests_to("/token").empty());
  EXPECT_NE(s.file("run/page.html").find("Google did not give access (access_denied)."),
            std::string::npos);
}

TEST(GoogleSignIn, AnAnswerWithAnotherStateDoesNotEndTheWait) {
  // A page elsewhere sends the loopback page a code of its own first; the
  // page refuses it and the real answer still signs in.
  SignIn s("other-state",
           "curl -s -o /dev/null -w '%{http_code}' \"$R/?code=forged&state=other\" > forged.txt\n"
           "curl -s -o /dev/null -w '%{http_code}' \"$R/?code=forged\" > stateless.txt\n"
           "curl --cacert \"$CA\" -sL -o page.html \"$1\"");
  ASSERT_EQ(s.ran.status, 0) << s.ran.err;
  EXPECT_EQ(s.file("run/forged.txt"), "400");
  EXPECT_EQ(s.file("run/stateless.txt"), "400");
  auto token = s.requests_to("/token");
  // One request in all: the two forged codes were turned away at the loopback page and never sent
  // on to Google.
  ASSERT_EQ(token.size(), 1u);
  EXPECT_NE(token[0]["form"]["code"], "forged");
}

TEST(GoogleSignIn, NoEmailKeepsTheAccountUnderAPlainName) {
  // Also covers a client file whose entry is "web" instead of "installed" and which has no
  // client_secret; the secret is then stored as an empty string.
  SignIn s("no-email", "curl --cacert \"$CA\" -sL -o page.html \"$1\"", {"--email", ""},
           R"({"web": {"client_id": "cid-web"}})");
  ASSERT_EQ(s.ran.status, 0) << s.ran.err;
  Json st = s.store();
  ASSERT_TRUE(st.is_object());
  EXPECT_EQ(st["default"], "your Google account");
  EXPECT_EQ(st["accounts"]["your Google account"]["client_secret"], "");
  EXPECT_EQ(st["accounts"]["your Google account"]["client_id"], "cid-web");
  // Tells a field sent with an empty value from one left out, which the value alone would not.
  EXPECT_EQ(s.requests_to("/token")[0]["form"]["client_secret_given"], true)
      << "an empty client_secret is still sent";
}

TEST(GoogleSignIn, ABadClientFileIsRefusedWithASentence) {
  // The browser step is the shell's true, which does nothing, since the client file is expected to
  // end the run.
  SignIn s("bad-client", "true", {}, "not json");
  EXPECT_NE(s.ran.status, 0);
  EXPECT_NE(s.ran.err.find("is not the JSON file Google Cloud gives"), std::string::npos)
      << s.ran.err;
  EXPECT_TRUE(s.requests_to("/o/oauth2/v2/auth").empty());
}

}  // namespace
}  // namespace zelto::google
