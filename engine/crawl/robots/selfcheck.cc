// The matcher's self-check command: 83 built-in cases over the parser, the
// matcher and the fetch rules (the published RFC 9309 and Google examples,
// encoding, group choice, byte order marks, stored settings, tokens, and
// retries through a scripted transport). Prints one summary line and one
// "  FAIL <message>" line per failed case; exit status 0 when all pass.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "robots.h"

namespace zelto::robots {

namespace {

// allowed() takes a whole address, so the case paths are joined to this host before matching. It
// has no trailing slash because each path brings its own.
const std::string kHost = "http://robots.test";

// One Disallow value with the paths it must block (yes) and the paths it must leave open (no).
struct PatternCase {
  std::string pattern;
  std::vector<std::string> yes, no;
};

// Shared by "/fish" and "/fish*": a rule already matches as a prefix, so a final star changes
// nothing and both must give the same answers.
const std::vector<std::string> kFishYes = {"/fish",
                                           "/fish.html",
                                           "/fish/salmon.html",
                                           "/fishheads",
                                           "/fishheads/yummy.html",
                                           "/fish.php?id=anything"};
// "/Fish.asp" fails on letter case. The other three contain "fish" but do not start with "/fish",
// and matching begins at the first character.
const std::vector<std::string> kFishNo = {"/Fish.asp", "/catfish", "/?id=fish", "/desert/fish"};

const std::vector<PatternCase> kTable = {
    {"/", {"/", "/anything", "/a/b.html"}, {}},
    {"/*", {"/", "/anything"}, {}},
    {"/$", {"/"}, {"/anything", "/a/"}},
    {"/fish", kFishYes, kFishNo},
    {"/fish*", kFishYes, kFishNo},
    {"/fish/",
     {"/fish/", "/fish/?id=anything", "/fish/salmon.htm"},
     {"/fish", "/fish.html", "/animals/fish/", "/Fish/Salmon.asp"}},
    {"/*.php",
     {"/index.php", "/filename.php", "/folder/filename.php", "/folder/filename.php?parameters",
      "/folder/any.php.file.html", "/filename.php/"},
     {"/", "/windows.PHP"}},
    {"/*.php$",
     {"/filename.php", "/folder/filename.php"},
     {"/filename.php?parameters", "/filename.php/", "/filename.php5", "/windows.PHP"}},
    {"/fish*.php", {"/fish.php", "/fishheads/catfish.php?parameters"}, {"/Fish.PHP"}},
};

// allow and disallow hold whole robots.txt lines, directive included; want is the expected answer
// of allowed(), not of blocked().
struct PrecedenceCase {
  std::string path, allow, disallow;
  bool want;
};

const std::vector<PrecedenceCase> kPrec = {
    {"/page", "allow: /p", "disallow: /", true},
    {"/folder/page", "allow: /folder", "disallow: /folder", true},
    {"/page.htm", "allow: /page", "disallow: /*.htm", false},
    {"/page.php5", "allow: /page", "disallow: /*.ph", true},
    {"/", "allow: /$", "disallow: /", true},
    {"/page.htm", "allow: /$", "disallow: /", false},
};

// The same path twice, once with raw UTF-8 bytes and once percent-encoded. check_encoding uses
// each as rule and as path, which gives four combinations.
const std::vector<std::string> kEncoding = {"/foo/bar/\xE3\x83\x84", "/foo/bar/%E3%83%84"};

// The two googlebot groups stand apart, with the googlebot-news group between them, so "/g2" is
// blocked for googlebot only if groups of one token are merged across the file.
const std::string kGroups =
    "User-agent: *\nDisallow: /all\n\nUser-agent: googlebot\nDisallow: /g1\n\n"
    "User-agent: googlebot-news\nDisallow: /news\n\nUser-agent: googlebot\nDisallow: /g2\n";

struct AgentCase {
  std::string path, agent;
  bool blocked;
  std::string message;
};

const std::vector<AgentCase> kGroupCases = {
    {"/g1", "googlebot/1.2", true, "googlebot/1.2 should use the googlebot group"},
    {"/g2", "googlebot", true, "the 2 googlebot groups should merge"},
    {"/all", "googlebot", false, "the * group must not merge into a specific group"},
    {"/news", "googlebot-news", true, "googlebot-news should use its own group"},
    {"/news", "googlebot", false, "googlebot must not inherit googlebot-news rules"},
    {"/all", "otherbot", true, "an unknown bot uses the * group"},
};

// Unlike AgentCase, each case carries its own robots.txt text, since these cases turn on how the
// user-agent lines are written.
struct TokenCase {
  std::string text, path, agent;
  bool blocked;
  std::string message;
};

const std::vector<TokenCase> kTokenCases = {
    {"User-agent: Google\nDisallow: /\n", "/a", "Googlebot", false,
     "a group for Google must not apply to Googlebot (no prefix match)"},
    {"User-agent:\nDisallow: /\n", "/a", "Googlebot", false,
     "an empty user-agent line matches no crawler, it is not *"},
    {"User-agent: *bot\nDisallow: /\n", "/a", "Googlebot", false, "*bot is not the * group"},
    {"User-agent: GOOGLEBOT\nDisallow: /g\n", "/g", "googlebot", true,
     "tokens match case-insensitively"},
    {"User-agent: googlebot\nDisallow: /g\n", "/g", "Googlebot-Image", true,
     "Googlebot-Image obeys the googlebot group when it has none"},
    {"User-agent: googlebot\nDisallow: /g\nUser-agent: googlebot-image\nDisallow: /i\n", "/g",
     "Googlebot-Image", false, "Googlebot-Image uses its own group first"},
    {"User-agent: *\nDisallow:\n", "/a", "bot", false, "an empty Disallow: line disallows nothing"},
    {"User-agent: a\nDisallow:\nUser-agent: b\nDisallow: /y\n", "/y", "a", false,
     "an empty Disallow: line closes its group: the next group's rules are not a's"},
};

// A transport that answers every request with the next scripted status.
class ScriptedClient : public http::Client {
 public:
  explicit ScriptedClient(std::vector<int> answers) : answers_(std::move(answers)) {}
  // The body is the same whatever the status, error answers included, so a verdict after 429 or
  // 500 has to come from the status. Running past the script throws instead of repeating the last
  // status, so a script needs one answer for each request fetch makes.
  http::Response send(const http::Request& request) override {
    if (cursor_ >= answers_.size())
      throw std::logic_error("The scripted transport has no answer left for " + request.url + ".");
    http::Response r;
    r.status = answers_[cursor_++];
    r.url = request.url;
    r.body = "User-agent: *\nDisallow: /x\n";
    return r;
  }

 private:
  std::vector<int> answers_;
  std::size_t cursor_ = 0;
};

// Counts the checks and keeps the messages of failed ones in the order they ran. A failure does
// not stop the run, so one report shows them all.
class Run {
 public:
  void check(bool ok, const std::string& message) {
    ++n_;
    if (!ok) fails_.push_back(message);
  }
  int report() const {
    // The subtraction cannot wrap below zero: check() raises n_ on each call and adds at most one
    // message.
    std::printf("robots matcher: %zu of %d checks pass\n", n_ - fails_.size(),
                static_cast<int>(n_));
    for (const auto& f : fails_) std::printf("  FAIL %s\n", f.c_str());
    return fails_.empty() ? 0 : 1;
  }

 private:
  std::size_t n_ = 0;
  std::vector<std::string> fails_;
};

// The default agent "bot" has no group of its own in the files it is used with, so it is judged by
// their * group.
bool blocked(const Robots& r, const std::string& path, const std::string& agent = "bot") {
  return !r.allowed(kHost + path, agent);
}

// Runs the real fetch with its default tries and waits against scripted answers. The client is a
// local that fetch only borrows through a pointer, so it must outlive the call.
Fetched fetch_scripted(std::vector<int> answers) {
  ScriptedClient client(std::move(answers));
  FetchOptions o;
  o.client = &client;
  // Replaces the default blocking sleep; without it the retries would really wait the seconds
  // listed in WAITS.
  o.sleep = [](double) {};
  return fetch(kHost + "/robots.txt", "bot", o);
}

// Each pattern goes through the parser as a one-rule file instead of straight to compile_rule, so
// reading the line is tested along with matching.
void check_patterns(Run& run) {
  for (const auto& c : kTable) {
    Robots r("User-agent: *\nDisallow: " + c.pattern + "\n");
    for (const auto& p : c.yes) run.check(blocked(r, p), c.pattern + " should block " + p);
    for (const auto& p : c.no) run.check(!blocked(r, p), c.pattern + " should not block " + p);
  }
}

// The allow line is written first in each file, so the rows where the disallow wins show that
// weight decides, not position.
void check_precedence(Run& run) {
  for (const auto& c : kPrec) {
    Robots r("User-agent: *\n" + c.allow + "\n" + c.disallow + "\n");
    run.check(r.allowed(kHost + c.path, "bot") == c.want,
              "precedence " + c.allow + " vs " + c.disallow + " on " + c.path +
                  ": want allowed=" + (c.want ? "True" : "False"));
  }
}

void check_encoding(Run& run) {
  for (const auto& rule : kEncoding) {
    Robots r("User-agent: *\nDisallow: " + rule + "\n");
    for (const auto& path : kEncoding) run.check(blocked(r, path), rule + " should block " + path);
  }
}

void check_groups(Run& run) {
  Robots r(kGroups);
  for (const auto& c : kGroupCases) run.check(blocked(r, c.path, c.agent) == c.blocked, c.message);
}

void check_settings(Run& run) {
  // The "\xBF" escape ends only because "U" is not a hex digit. A text starting with a letter from
  // a to f would be swallowed into the escape, so split the literal there if this line changes.
  run.check(blocked(Robots("\xEF\xBB\xBFUser-agent: *\nDisallow: /x\n"), "/x"),
            "a byte order mark must not hide the first line");
  run.check(blocked(Robots::from_setting(std::string(UNAVAILABLE) + "answered 503"), "/"),
            "an unreachable robots.txt disallows everything");
  run.check(!blocked(Robots::from_setting(std::string()), "/"), "no robots.txt allows everything");
  run.check(blocked(Robots::from_setting(std::string("User-agent: *\nDisallow: /\n")), "/a"),
            "a stored file applies");
}

void check_tokens(Run& run) {
  for (const auto& c : kTokenCases)
    run.check(blocked(Robots(c.text), c.path, c.agent) == c.blocked, c.message);
}

// The failing scripts hold three answers because TRIES is 3; raising TRIES means lengthening them.
// In the first script the 200 ends the retries, so two answers are enough. The stored text is
// checked too, since the reason for a 429 must name a different source than the reason for a 500.
void check_fetch(Run& run) {
  Fetched a = fetch_scripted({503, 200});
  run.check(a.status == "200" && blocked(a.rules, "/x"), "a 503 then a 200 reads the file");
  Fetched b = fetch_scripted({429, 429, 429});
  run.check(b.rules.disallow_all && b.text.find("Google") != std::string::npos &&
                b.text.find("RFC 9309") == std::string::npos,
            "a lasting 429 disallows all, in Google's name: " + b.text);
  Fetched c = fetch_scripted({500, 500, 500});
  run.check(c.rules.disallow_all && c.text.find("RFC 9309 2.3.1.4") != std::string::npos,
            "a lasting 500 disallows all (RFC 9309 2.3.1.4)");
}

}  // namespace

// The groups of checks share nothing but run, so their order affects only the order of the FAIL
// lines.
int self_check() {
  Run run;
  check_patterns(run);
  check_precedence(run);
  check_encoding(run);
  check_groups(run);
  check_settings(run);
  check_tokens(run);
  check_fetch(run);
  std::fflush(stdout);
  return run.report();
}

}  // namespace zelto::robots

// The arguments are ignored, and the result of report() becomes the exit status: 0 when no check
// failed, else 1.
extern "C" int zelto_main(int, char**) {
  int status = zelto::robots::self_check();
  std::fflush(stdout);
  return status;
}
