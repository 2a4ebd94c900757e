#include "net/subdomains.h"

#include <cstdlib>
#include <map>
#include <set>

#include "common/constants.h"
#include "core/endpoints.h"
#include "core/errors.h"
#include "core/http.h"
#include "core/http_async.h"
#include "core/json.h"
#include "core/peer_names.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "folders/runs/run_files.h"
#include "folders/runs/runs.h"

namespace zelto::crawl {
namespace fs = std::filesystem;

namespace {

constexpr double PAGE_SECONDS = 8;
constexpr double CERT_SECONDS = 8;
constexpr std::size_t MOST_CANDIDATES = 60;
constexpr std::size_t MOST_BODY = 512 * 1024;

struct Site {
  std::string name;  // the host without "www." and without the port
  int port = 0;      // 0: the scheme's own
};

Site site_of(const std::string& text) {
  std::string rest = strip(text);
  auto scheme = rest.find("://");
  if (scheme != std::string::npos) rest = rest.substr(scheme + 3);
  rest = ascii_lower(rest.substr(0, rest.find_first_of("/?#")));
  Site s;
  auto colon = rest.rfind(':');
  if (colon != std::string::npos) {
    std::string digits = rest.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos || std::stoi(digits) > 65535) {
      throw Error("The port in \"" + text + "\" is not a number from 1 to 65535.");
    }
    s.port = std::stoi(digits);
    rest = rest.substr(0, colon);
  }
  if (rest.starts_with("www.")) rest = rest.substr(4);
  while (rest.ends_with(".")) rest.pop_back();
  bool clean =
      rest.find('.') != std::string::npos &&
      rest.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-") == std::string::npos &&
      rest.find("..") == std::string::npos && !rest.starts_with(".") && !rest.starts_with("-");
  if (!clean) {
    throw Error("The text \"" + text +
                "\" is not a site name with subdomains; give one such as example.com.");
  }
  s.name = rest;
  return s;
}

// A host name below the site, other than the site itself and its "www."
// form; wildcards and odd characters are no host to ask.
bool below(const std::string& host, const Site& site) {
  if (host == site.name || host == "www." + site.name) return false;
  if (!host.ends_with("." + site.name)) return false;
  return host.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-") == std::string::npos &&
         host.find("..") == std::string::npos && !host.starts_with(".") && !host.starts_with("-");
}

std::vector<std::string> resolve_table() {
  const char* t = std::getenv("ZELTO_FETCH_RESOLVE");
  return t ? split_whitespace(t) : std::vector<std::string>{};
}

std::string with_port(const std::string& host, int port) {
  return port ? host + ":" + std::to_string(port) : host;
}

// The names on the certificate the site shows; none when it has no TLS.
std::vector<std::string> certificate_names(const Site& site) {
  http::PeerNamesOptions o;
  o.timeout = CERT_SECONDS;
  o.resolve = resolve_table();
  for (const std::string& host : {site.name, "www." + site.name}) {
    try {
      return http::peer_certificate_names(host, site.port ? site.port : 443, o);
    } catch (const Error&) {
      // No TLS at that name: try the other form, then go without.
    }
  }
  return {};
}

// The hosts that the site's stored crawls link to.
std::set<std::string> linked_hosts(const Site& site, const fs::path& runs_dir) {
  std::set<std::string> out;
  std::string key = runs::host_key(with_port(site.name, site.port));
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(runs_dir, ec)) {
    std::string name = e.path().filename().string();
    if (name.starts_with(".") || name.starts_with("_")) continue;
    if (!fs::is_regular_file(e.path() / "crawl.sqlite")) continue;
    try {
      if (runs::host_of_run(e.path()) != key) continue;
      sql::Db db(e.path() / "crawl.sqlite", {.read_only = true, .create = false});
      for (const sql::Row& r :
           db.query("SELECT DISTINCT dst FROM links WHERE instr(lower(dst), ?) > 0",
                    {"." + site.name})) {
        std::string host = http::host_of(r[0].as_text());
        if (!host.empty()) out.insert(host);
      }
    } catch (const Error&) {
      continue;  // a crawl that cannot be read adds no candidate
    }
  }
  return out;
}

bool is_html(const http::Response& r) {
  std::string type = ascii_lower(r.headers.get("Content-Type").value_or(""));
  return type.find("text/html") != std::string::npos ||
         type.find("application/xhtml") != std::string::npos;
}

std::string last_sentence(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "No answer.";
}

struct Probe {
  std::string host;
  Json from = Json::array();
  Json result;
};

// Asks each candidate's home page over https, on the site's own port.
void ask_home_pages(const Site& site, std::vector<Probe>& probes) {
  http::ClientOptions options;
  options.user_agent = user_agent_text();
  options.ca_file = ca_file();
  options.timeout = PAGE_SECONDS;
  http::AsyncClient client(options);
  std::vector<std::string> resolve = resolve_table();
  for (Probe& p : probes) {
    http::Request request;
    request.url = "https://" + with_port(p.host, site.port) + "/";
    request.timeout = PAGE_SECONDS;
    request.max_body = MOST_BODY;
    request.truncate_body = true;
    request.resolve = resolve;
    client.send(request, [&p, &site](http::AsyncResult r) {
      Json& out = p.result;
      out = Json{{"host", p.host}, {"status", nullptr}, {"url", nullptr}, {"from", p.from}};
      if (!r.response) {
        out["error"] = last_sentence(r.error);
        return;
      }
      out["status"] = r.response->status;
      out["url"] = r.response->url;
      std::string final_host = http::host_of(r.response->url);
      if (final_host == site.name || final_host == "www." + site.name) {
        out["error"] = "It redirects to " + site.name + ".";
      } else if (r.response->status != 200) {
        out["error"] = "It answers with status " + std::to_string(r.response->status) + ".";
      } else if (!is_html(*r.response)) {
        out["error"] = "It answers with no HTML page.";
      } else {
        out["html"] = true;
      }
    });
  }
  client.run();
}

}  // namespace

std::string subdomains(const std::string& text, const fs::path& runs_dir) {
  Site site = site_of(text);
  // An address has no subdomains.
  if (site.name.find_first_not_of("0123456789.") == std::string::npos) {
    return dumps(Json{{"host", site.name},
                      {"sites", Json::array()},
                      {"others", Json::array()},
                      {"names", 0},
                      {"more", 0},
                      {"error", nullptr}});
  }
  std::map<std::string, Json> from;  // candidate -> where it was found
  for (const std::string& name : certificate_names(site)) {
    if (below(name, site) && !from[name].is_array()) from[name] = Json::array({"certificate"});
  }
  for (const std::string& host : linked_hosts(site, runs_dir)) {
    if (!below(host, site)) continue;
    if (!from[host].is_array()) from[host] = Json::array();
    from[host].push_back("links");
  }
  std::vector<Probe> probes;
  for (const auto& [host, sources] : from) {
    if (probes.size() == MOST_CANDIDATES) break;
    probes.push_back(Probe{host, sources, {}});
  }
  ask_home_pages(site, probes);
  Json sites = Json::array(), others = Json::array();
  for (Probe& p : probes) {
    bool html = p.result.contains("html");
    p.result.erase("html");
    (html ? sites : others).push_back(std::move(p.result));
  }
  return dumps(Json{{"host", site.name},
                    {"sites", sites},
                    {"others", others},
                    {"names", probes.size()},
                    {"more", from.size() - probes.size()},
                    {"error", nullptr}});
}

}  // namespace zelto::crawl
