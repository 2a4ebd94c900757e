/*
 * Turns two tables into a small site on a fixture server. Each link row and each redirect row
 * becomes an anchor on the start page, while the request targets gather in a set and get their
 * pages after both loops have run. Because everything served comes from the same rows, a row added
 * to either table is linked and answered with no other change here.
 */
#include "hostile_addresses.h"

#include <set>

namespace zelto::testkit {
namespace {

std::string page(const std::string& inside) {
  return "<!doctype html><html><head><title>Addresses</title></head><body>" + inside +
         "</body></html>";
}

}  // namespace

const std::vector<HostileAddress>& hostile_links() {
  static const std::vector<HostileAddress> cases = {
      {"/caf%E9", "/caf%E9", "a Latin-1 escape"},
      {"/sale-50%25-off", "/sale-50%25-off", "an escaped percent sign"},
      {"/a%2Fb", "/a%2Fb", "an escaped slash"},
      {"/file%2541.html", "/file%2541.html", "an escaped percent before hex digits"},
      {"/x/%2e%2e/%2e%2e/etc/passwd", "/etc/passwd", "escaped dot segments"},
      {"/etc/passwd", "/etc/passwd", "the same resource linked plainly"},
      {"/caf%c3%a9", "/caf%C3%A9", "a UTF-8 escape in lower case"},
      {"/caf\xC3\xA9", "/caf%C3%A9", "the same letter raw"},
      {"/%7Euser", "/~user", "an escaped tilde"},
      {"/a[1]", "/a%5B1%5D", "brackets"},
  };
  return cases;
}

const std::vector<HostileRedirect>& hostile_redirects() {
  static const std::vector<HostileRedirect> cases = {
      {"/r/plain", "/target", "a plain relative target"},
      {"/r/fragment", "/target#frag", "a target with a fragment"},
      {"/r/escaped", "/%74arget", "a target with an escaped letter"},
      {"/r/user", "http://user:secret@{host}/target", "a target with a user name and password"},
  };
  return cases;
}

void serve_hostile_addresses(FixtureServer& server) {
  std::string start;
  // A set, since rows may share a target: the raw and the escaped spelling of the accented letter
  // both expect /caf%C3%A9, which is then answered once.
  std::set<std::string> targets;
  for (const HostileAddress& c : hostile_links()) {
    start += "<a href=\"" + c.href + "\">" + c.what + "</a>";
    targets.insert(c.target);
  }
  const std::string origin = server.origin();
  const std::string host = origin.substr(origin.find("://") + 3);
  for (const HostileRedirect& c : hostile_redirects()) {
    start += "<a href=\"" + c.path + "\">" + c.what + "</a>";
    std::string location = c.location;
    // The 6 is the length of "{host}". Each search starts again from the front and the loop ends
    // when no placeholder is left.
    for (std::size_t at; (at = location.find("{host}")) != std::string::npos;)
      location.replace(at, 6, host);
    server.answer(c.path, Answer::redirect(location, 301));
  }
  targets.insert(REDIRECT_TARGET);
  for (const std::string& t : targets) server.answer(t, Answer::html(page("<p>ok</p>")));
  server.answer("/", Answer::html(page(start)));
}

}  // namespace zelto::testkit
