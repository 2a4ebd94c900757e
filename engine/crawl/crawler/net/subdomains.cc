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
#include "net/subdomain_reading.h"

namespace zelto::crawl {
namespace fs = std::filesystem;

namespace {

using subdomain_reading::answer_record;
using subdomain_reading::candidates;
using subdomain_reading::Site;
using subdomain_reading::site_of;

constexpr double PAGE_SECONDS = 8;
constexpr double CERT_SECONDS = 8;
constexpr std::size_t MOST_CANDIDATES = 60;
constexpr std::size_t MOST_BODY = 512 * 1024;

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
      if (!r.response) {
        p.result = Json{{"host", p.host},
                        {"status", nullptr},
                        {"url", nullptr},
                        {"from", p.from},
                        {"error", last_sentence(r.error)}};
        return;
      }
      p.result = answer_record(site, p.host, p.from, *r.response);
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
  // candidate -> where it was found
  std::map<std::string, Json> from =
      candidates(site, certificate_names(site), linked_hosts(site, runs_dir));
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
