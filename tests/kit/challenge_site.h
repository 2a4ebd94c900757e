// A small site behind a bot challenge, on loopback, for crawls through a
// browser. Every page answers 503 with the challenge interstitial (title
// "Just a moment…", a #challenge-form) until the visitor holds the pass
// cookie:
//   Js          the interstitial's script sets the cookie and reloads after
//               `delay_ms`, as an automatic check does;
//   Interactive the interstitial waits for a person: it asks the control
//               address /__state until someone calls solve() (or the test
//               requests /__solve), then sets the cookie and reloads.
// The site: "/" links "/a" and "/b"; robots.txt is absent (404).
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "fixture_server.h"

namespace zelto::testkit {

class ChallengeSite {
 public:
  enum class Kind { Js, Interactive };
  explicit ChallengeSite(Kind kind, int delay_ms = 2000);

  FixtureServer& server() { return *server_; }
  std::string url(std::string_view path = "/") const { return server_->url(path); }
  void solve() { solved_->store(true); }
  // Pages answered 200 (to a visitor with the cookie), challenge pages sent.
  int passed() const { return passed_->load(); }
  int challenged() const { return challenged_->load(); }

  static constexpr const char* kCookie = "zelto_pass=1";

 private:
  std::shared_ptr<std::atomic<bool>> solved_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<int>> passed_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> challenged_ = std::make_shared<std::atomic<int>>(0);
  std::unique_ptr<FixtureServer> server_;
};

}  // namespace zelto::testkit
