// A crawl or site word from the command line turned into one stored crawl:
// a crawl's own name first, else the site's host (scheme, path, letter case
// and one "www." set aside), picking the site's newest crawl made by this
// system that ended, in the engine host's order (newest first).
#include <algorithm>

#include "commands.h"
#include "core/text.h"

namespace zelto::cli {

std::string site_key(const std::string& ref) {
  std::string key = ref;
  if (key.starts_with("http://")) {
    key.erase(0, 7);
  } else if (key.starts_with("https://")) {
    key.erase(0, 8);
  }
  key = key.substr(0, key.find('/'));
  key = lower(key);
  if (key.starts_with("www.")) key.erase(0, 4);
  return key;
}

Json pick_crawl(const Json& crawls, const std::string& ref, bool* exact) {
  if (exact) *exact = false;
  for (const Json& c : crawls) {
    if (c.value("run", std::string()) == ref) {
      if (exact) *exact = true;
      return c;
    }
  }
  const std::string key = site_key(ref);
  // The engine keys a site with a port as host_port ("127.0.0.1_8080"), so a
  // port typed with its colon finds it too.
  std::string engine_key = key;
  std::replace(engine_key.begin(), engine_key.end(), ':', '_');
  // The site's newest crawl that ended; an import or a crawl still running
  // only when the site has no such crawl, a damaged crawl only when it has
  // no other.
  Json first = nullptr, damaged = nullptr;
  for (const Json& c : crawls) {
    const std::string host = c.value("host", std::string());
    if (host != key && host != engine_key) continue;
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
