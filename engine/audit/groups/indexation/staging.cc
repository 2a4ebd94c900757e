// Links to staging, development, local and preview hosts: unfinished
// copies of the site that crawlers and visitors should never be sent to.
#include <libpsl.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "core/text.h"
#include "core/url_split.h"
#include "frame.h"
#include "tables.h"
#include "tokens.h"
#include "urls.h"

namespace zelto::checks::indexation {

namespace {

const Regex LOOP(R"(^(?:localhost|127\.\d+\.\d+\.\d+|::1|\[::1\])$)");

// The public suffix list: the newest of the system's copy and the one
// built into libpsl, loaded once.
const psl_ctx_t* suffixes() {
  static const psl_ctx_t* psl = [] {
    const psl_ctx_t* p = psl_latest(nullptr);
    return p ? p : psl_builtin();
  }();
  return psl;
}

// The host as the group's URL splitter gives it: no user, port or IPv6
// brackets, lower case. Nothing when the split refuses the URL.
std::optional<std::string> split_host(std::string_view url) {
  auto p = urlsplit(url);
  if (!p) return std::nullopt;
  return lower(netloc_host(p->netloc));
}

std::string without_www(const std::string& h) {
  return h.starts_with("www.") ? h.substr(4) : h;
}

// The registrable domain of a host (shop.co.uk for www.shop.co.uk, and
// shop.github.io for a GitHub Pages site, github.io being a public
// suffix); "" when it has none (localhost, an address, a suffix itself).
std::string registrable(const std::string& h) {
  const char* reg = suffixes() ? psl_registrable_domain(suffixes(), h.c_str()) : nullptr;
  return reg ? reg : "";
}

// The name a site goes by: its registrable domain less the public suffix
// ("shop" for www.shop.co.uk); "" when it has no registrable domain.
std::string site_name(const std::string& h) {
  std::string reg = registrable(h);
  if (reg.empty()) return "";
  const char* suffix = psl_unregistrable_domain(suffixes(), reg.c_str());
  std::size_t cut = suffix ? std::strlen(suffix) + 1 : 0;
  return cut < reg.size() ? reg.substr(0, reg.size() - cut) : "";
}

// True when the label is name or holds it as a hyphen-separated part
// ("shop-git-main" names shop, "workshop" does not).
bool names(const std::string& label, const std::string& name) {
  if (name.empty()) return false;
  return label == name || label.starts_with(name + "-") || label.ends_with("-" + name) ||
         label.find("-" + name + "-") != std::string::npos;
}

// A host on a hosting service's domain is a preview of the site when the
// service hands out subdomains of its own domain (an install on
// wpengine.com); where the Public Suffix List makes the service's domain a
// public suffix (github.io, netlify.app, vercel.app…), every such host is a
// site of its own, somebody else's unless its name is this site's. A
// tunnel (TUNNELS) always leads to a developer's machine.
bool hosted_preview(const std::string& h, const std::string& own) {
  if (!LEAKY_HOSTING.test(h)) return false;
  if (std::any_of(TUNNELS.begin(), TUNNELS.end(),
                  [&](const std::string& t) { return h.ends_with("." + t); })) {
    return true;
  }
  std::string reg = registrable(h);
  bool own_site = std::any_of(HOSTING.begin(), HOSTING.end(), [&](const auto& service) {
    return reg.size() > service.first.size() && reg.ends_with("." + service.first);
  });
  if (!own_site) return true;
  return names(site_name(h), site_name(own));
}

}  // namespace

bool leaky_host(const std::string& h, const std::string& own) {
  if (LEAKY_ADDRESS.test(h) || LEAKY_TLD.test(h) || hosted_preview(h, own)) return true;
  // Environment words count only on labels left of the registrable domain,
  // so dev.to or test.com themselves are no staging hosts, and only on a
  // host of the site's own registrable domain: staging.shop.example is a
  // copy of shop.example, while qa.debian.org or dev.mysql.com, linked from
  // any other site, are another organisation's live services.
  std::string reg = registrable(h);
  if (reg.empty() || reg != registrable(own)) return false;
  std::string left;
  if (h.size() > reg.size() + 1) left = h.substr(0, h.size() - reg.size());
  return !left.empty() && LEAKY_ENV.test(left);
}

bool leaky(const std::string& own, const std::string& dst) {
  auto h = split_host(dst);
  if (!h) throw std::invalid_argument("The link target " + dst + " cannot be split.");
  if (h->empty() || without_www(*h) == own) return false;
  if (!leaky_host(*h, own)) return false;
  return !(LOOP.test(own) && LOOP.test(*h));
}

void staging_checks(const Run& r, Results& R) {
  Crawl& c = r->c;
  Final f;
  f.needs = "links";
  f.judged = static_cast<std::int64_t>(c.html().size());
  if (c.has_links()) {
    const std::string own = without_www(split_host(c.start()).value_or(""));
    std::set<std::string> bad;
    c.each_link_target([&](const std::string& t) {
      bool yes = true;
      try {
        yes = leaky(own, t);
      } catch (const std::exception&) {
        // a target the splitter refuses counts as leaking
      }
      if (yes) bad.insert(t);
    });
    std::vector<std::tuple<std::int64_t, std::string, std::string>> rows;
    for (const auto& t : bad) {
      c.db.each("SELECT rowid, src, dst FROM links WHERE dst=?", {t}, [&](const sql::Row& row) {
        rows.emplace_back(row[0].as_int(), row[1].as_text(), row[2].as_text());
        return true;
      });
    }
    std::sort(rows.begin(), rows.end());
    std::map<std::string, std::vector<std::string>> by_page;
    for (const auto& [id, src, dst] : rows) {
      if (c.html().count(src)) by_page[src].push_back(dst);
    }
    for (const auto& [src, targets] : by_page) {
      std::size_t n = targets.size();
      f.findings.push_back({src,
                            std::to_string(n) + " link" + (n >= 2 ? "s" : "") +
                                " to a staging or development host: " + cut(targets.front(), 120),
                            {}});
    }
  }
  store(R, "IN-122", needs_links(c, std::move(f)));
}

}  // namespace zelto::checks::indexation
