#include "market_moved.h"

#include <cctype>
#include <set>

#include "core/errors.h"
#include "folders/runs/run_files.h"
#include "folders/runs/runs.h"

namespace zelto::bridge {

namespace {

constexpr int HOPS_MAX = 10;

// The host of an absolute address, lower case, without "www." (a port
// kept); empty for anything else.
std::string host_and_port(const std::string& url) {
  std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return "";
  std::string rest = url.substr(scheme + 3);
  std::string host = rest.substr(0, rest.find_first_of("/?#"));
  if (std::size_t at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (host.starts_with("www.")) host = host.substr(4);
  return host;
}

// Where the start address ends after its redirects in the crawl, or the
// start itself when it did not redirect.
std::string landing_of(const std::filesystem::path& run_dir, const std::string& start) {
  sql::Db db = runs::open_crawl_db(run_dir);
  std::string at = start;
  std::set<std::string> seen = {at};
  for (int hop = 0; hop < HOPS_MAX; ++hop) {
    auto row =
        db.query_one("SELECT status, redirect_to FROM responses WHERE url = ?", {sql::Value(at)});
    if (!row) break;
    long long status = (*row)[0].maybe_int().value_or(0);
    std::string to = (*row)[1].maybe_text().value_or("");
    if (status < 300 || status >= 400 || host_and_port(to).empty() || !seen.insert(to).second)
      break;
    at = to;
  }
  return at;
}

}  // namespace

Json moved_hosts(const std::filesystem::path& runs, const std::vector<std::string>& hosts) {
  Json moved = Json::object();
  for (const std::string& given : hosts) {
    std::string host = host_and_port("https://" + given);
    if (host.empty() || moved.contains(host)) continue;
    Json site;
    try {
      site = runs::site(runs, host);
    } catch (const Error&) {
      continue;  // never crawled here: nothing tells a move
    }
    const Json& crawls = site["crawls"];
    if (!crawls.is_array() || crawls.empty()) continue;
    const Json& newest = crawls[0];
    std::string start = newest.value("start", std::string());
    std::string run = newest.value("run", std::string());
    if (start.empty() || run.empty()) continue;
    std::string landing;
    try {
      landing = landing_of(runs::crawl_folder(runs, run), start);
    } catch (const Error&) {
      continue;  // an unreadable crawl tells nothing
    }
    std::string to = host_and_port(landing);
    if (!to.empty() && to != host_and_port(start)) moved[host] = to;
  }
  return moved;
}

}  // namespace zelto::bridge
