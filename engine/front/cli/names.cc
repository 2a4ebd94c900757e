// A crawl or site word from the command line turned into one stored crawl:
// a crawl's own name first, else the site's host (scheme, path, letter case
// and one "www." set aside), picking the site's newest crawl made by this
// system that ended, in the engine host's order (newest first).
#include <algorithm>

#include "commands.h"
#include "core/site.h"
#include "core/text.h"

namespace zelto::cli {

std::string site_key(const std::string& ref) {
  return site_of(ref).key();
}

Json pick_crawl(const Json& crawls, const std::string& ref, bool* exact) {
  if (exact) *exact = false;
  for (const Json& c : crawls) {
    if (c.value("run", std::string()) == ref) {
      if (exact) *exact = true;
      return c;
    }
  }
  // Any spelling of the site ("127.0.0.1:8080", "127.0.0.1_8080", a start
  // address) finds its crawls, and only that port's.
  const Site site = site_of(ref);
  // The site's newest crawl that ended; an import or a crawl still running
  // only when the site has no such crawl, a damaged crawl only when it has
  // no other.
  Json first = nullptr, damaged = nullptr;
  for (const Json& c : crawls) {
    const std::string host = c.value("host", std::string());
    if (site.empty() || site_of(host) != site) continue;
    const std::string state = c.value("state", std::string());
    if (state == "damaged") {
      if (damaged.is_null()) damaged = c;
      continue;
    }
    const bool ended = state != "running" && state != "interrupted";
    if (c.value("kind", std::string()) == "crawl" && ended) return c;
    if (first.is_null()) first = c;
  }
  return first.is_null() ? damaged : first;
}

Json resolve(const std::string& ref) {
  bool exact = false;
  Json picked = pick_crawl(all_crawls(), ref, &exact);
  if (picked.is_null()) {
    die("no crawl or site named " + ref + " on this machine; `zelto sites` lists them");
  }
  if (picked.value("state", std::string()) == "damaged")
    die(terminal_safe(picked.value("damaged", std::string())));
  if (!exact && stderr_is_tty()) {
    err_line("(reading " + terminal_safe(n(picked.value("label", Json(nullptr)))) + ", " +
             terminal_safe(n(picked.value("run", Json(nullptr)))) + ")");
  }
  return picked;
}

}  // namespace zelto::cli
