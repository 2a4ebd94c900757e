#include "challenge_site.h"

#include <map>

namespace zelto::testkit {

namespace {

const std::map<std::string, std::string> kPages = {
    {"/", "<!doctype html><title>Home</title><a href='/a'>A</a> <a href='/b'>B</a>"},
    {"/a", "<!doctype html><title>Page A</title><a href='/'>home</a>"},
    {"/b", "<!doctype html><title>Page B</title><a href='/a'>A</a>"},
};

std::string interstitial(ChallengeSite::Kind kind, int delay_ms) {
  std::string pass =
      "document.cookie='" + std::string(ChallengeSite::kCookie) + "; path=/'; location.reload();";
  std::string script =
      kind == ChallengeSite::Kind::Js
          ? "setTimeout(function(){" + pass + "}, " + std::to_string(delay_ms) + ");"
          : "(function ask(){fetch('/__state').then(function(r){return r.text();})"
            ".then(function(t){if(t==='solved'){" +
                pass + "}else{setTimeout(ask,200);}});})();";
  return "<!doctype html><html><head><title>Just a moment\xE2\x80\xA6</title></head><body>"
         "<form id=\"challenge-form\" method=\"post\"></form><p>Checking your browser.</p>"
         "<script>" +
         script + "</script></body></html>";
}

bool has_cookie(const RecordedRequest& r) {
  return r.header("Cookie").find(ChallengeSite::kCookie) != std::string::npos;
}

}  // namespace

ChallengeSite::ChallengeSite(Kind kind, int delay_ms) {
  ServerOptions o;
  auto solved = solved_;
  auto passed = passed_;
  auto challenged = challenged_;
  std::string gate = interstitial(kind, delay_ms);
  o.respond = [=](const RecordedRequest& r) -> std::optional<Answer> {
    const std::string path = r.path();
    if (path == "/__solve") {
      solved->store(true);
      return Answer::with_status(200, "ok").header("Content-Type", "text/plain");
    }
    if (path == "/__state") {
      Answer a = Answer::with_status(200, solved->load() ? "solved" : "waiting");
      a.content_type = "text/plain";
      return a;
    }
    auto page = kPages.find(path);
    if (page == kPages.end()) return Answer::with_status(404);
    if (has_cookie(r)) {
      passed->fetch_add(1);
      return Answer::html(page->second);
    }
    challenged->fetch_add(1);
    return Answer::html(gate, 503);
  };
  server_ = std::make_unique<FixtureServer>(o);
}

}  // namespace zelto::testkit
