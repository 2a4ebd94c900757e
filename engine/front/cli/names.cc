// A crawl or site word from the command line turned into one stored crawl:
// a crawl's own name first, else the site's host (scheme, path, letter case
// and one "www." set aside), picking the site's first crawl made by this
// system in the engine host's order.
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
  // A damaged crawl is picked only when the site has no other.
  Json first = nullptr, damaged = nullptr;
  for (const Json& c : crawls) {
    const std::string host = c.value("host", std::string());
    if (site.empty() || site_of(host) != site) continue;
    if (c.value("state", std::string()) == "damaged") {
      if (damaged.is_null()) damaged = c;
      continue;
    }
    if (c.value("kind", std::string()) == "crawl") return c;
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
