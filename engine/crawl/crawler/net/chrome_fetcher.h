// The page fetcher through a real browser (the crawl's --chrome): one
// Chromium with a fresh private profile per crawl, driven by the engine's
// browser automation program. Images, media and fonts are not loaded; the
// allow-list headers go to the crawled site's hosts only; the site is paced
// inside the browser. A page that shows a bot challenge is given time to
// pass it, and a person is asked (@HUMAN) when it does not. The choices the
// texts leave open are written down in docs/crawler.md.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/http_async.h"
#include "core/json.h"
#include "fetcher.h"

namespace zelto::browser {
class Child;
}
namespace zelto::sql {
class Db;
}

namespace zelto::crawl {

class ChromeFetcher {
 public:
  // Resource types the browser never loads for the crawl.
  static constexpr std::string_view SKIP_TYPES[] = {"image", "media", "font"};
  // A page script that answers true once the page shows no bot challenge.
  static const std::string PASSED;
  // Milliseconds a page gets to pass its challenge by itself
  // (ZELTO_CHALLENGE_WAIT_MS, 30000).
  static long long challenge_wait_ms();
  // Seconds a person gets to solve a verification (ZELTO_PERSON_WAIT_S, 300).
  static long long person_wait_s();
  static constexpr int MAX_ASKS = 5;

  ChromeFetcher(double rps, double timeout, std::string root_host, std::string user_agent,
                std::function<bool()> stop = {});
  ~ChromeFetcher();

  // True when url is on the crawled site.
  bool ours(const std::string& url) const;
  // Waits for the browser on this event loop (the crawl's), so its timers
  // and requests go on meanwhile. Before start().
  void use_loop(http::AsyncClient& loop) { loop_ = &loop; }
  // Starts the browser: headed when a display exists (its window minimised),
  // else headless. No browser, or none that starts: ChallengeStop "no_chrome".
  void start();
  // Closes the browser and its profile. Safe to call twice.
  void close();
  // Fetches one address: a page through a tab, any other kind through the
  // context's own requests (with the page's cookies). A redirect is the
  // answer itself, as over HTTP. UserStop when the crawl is stopped during a
  // wait; ChallengeStop when a verification is not passed.
  Fetched get(const std::string& url, const std::string& kind = "html");

  // Renders the page in this browser's context (the one that passed the
  // site) through libzelto_render.so, writing its rendered and ledger rows
  // into db without committing. A page that cannot be rendered is left for
  // the render step; nothing here stops the crawl.
  void render_here(const std::string& url, sql::Db& db);

  double rps() const { return rps_; }
  // The browser's processes as the automation program reported them.
  const std::vector<int>& browser_pids() const { return pids_; }

  // Replaceable for tests and for the crawl: the line writer, and whether a
  // display exists to show the browser on.
  std::function<void(std::string_view)> say;
  std::function<bool()> display_present;

 private:
  Fetched visit(const std::string& url);
  Fetched request(const std::string& url);
  bool passed();
  bool challenged();
  void ask_person(const std::string& url, int status);
  void window(const std::string& state);
  Json read_document();
  [[noreturn]] void stop_with(const std::string& code, const std::string& evidence, int status,
                              Json next);
  bool stopped() const { return stop_ && stop_(); }
  void pause(double seconds);

  double rps_;
  double timeout_;
  std::string root_host_;
  std::string user_agent_;
  std::function<bool()> stop_;
  http::AsyncClient* loop_ = nullptr;
  std::unique_ptr<browser::Child> child_;
  std::string page_;
  std::string context_;
  bool headed_ = false;
  int asks_ = 0;
  std::vector<int> pids_;
};

}  // namespace zelto::crawl
