// What a share sends of its crawl: the run list's entry of the run folder
// (state and counts) and the job's current step from phase.json. Nothing
// of the crawl's pages or flags.
#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/files.h"
#include "core/json_parse.h"
#include "core/safe_name.h"
#include "folders/runs/runs.h"
#include "records.h"
#include "share_progress.h"

namespace zelto::follow {

namespace fs = std::filesystem;

namespace {

// The step the job is in: {"text", "step", "of"} of phase.json, or null.
Json phase_of(const fs::path& run_dir) {
  std::string text;
  if (!try_read_file(run_dir / "phase.json", text)) return nullptr;
  Json p = try_parse_json(text);
  return p.is_object() ? p : Json();
}

Json number_or_null(const Json& v) {
  return v.is_number() ? v : Json();
}

// The run list's key of a site as people write it: "127.0.0.1_8000" is
// "127.0.0.1:8000", "ipv6-0-0-0-0-0-0-0-1_8080" is "[::1]:8080".
std::string address_of_key(const std::string& key) {
  std::string host = key, port;
  std::size_t u = key.rfind('_');
  if (u != std::string::npos && u + 1 < key.size() && key.size() - u - 1 <= 5 &&
      std::all_of(key.begin() + u + 1, key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    host = key.substr(0, u);
    port = key.substr(u + 1);
  }
  if (host.starts_with("ipv6-")) {
    in6_addr a{};
    std::size_t at = 5;
    int groups = 0;
    for (; groups < 8 && at <= host.size(); ++groups) {
      std::size_t dash = host.find('-', at);
      std::string g = host.substr(at, dash == std::string::npos ? std::string::npos : dash - at);
      if (g.empty() || g.size() > 4 || g.find_first_not_of("0123456789abcdef") != std::string::npos)
        break;
      unsigned v = std::stoul(g, nullptr, 16);
      a.s6_addr[2 * groups] = static_cast<unsigned char>(v >> 8);
      a.s6_addr[2 * groups + 1] = static_cast<unsigned char>(v & 0xff);
      at = dash == std::string::npos ? host.size() + 1 : dash + 1;
    }
    char text[INET6_ADDRSTRLEN];
    if (groups == 8 && at == host.size() + 1 && ::inet_ntop(AF_INET6, &a, text, sizeof text))
      host = "[" + std::string(text) + "]";
  }
  return port.empty() ? host : host + ":" + port;
}

// The site as its start address names it, with its port ("127.0.0.1:8000"
// where the run list's key says "127.0.0.1_8000"), without "www."; a run
// without a start address is named by its key, written the same way.
std::string site_of(const Json& entry) {
  std::string start = entry.value("start", "");
  std::size_t from = start.find("://");
  if (from == std::string::npos) return address_of_key(entry.value("host", ""));
  from += 3;
  std::string site = start.substr(from, start.find_first_of("/?#", from) - from);
  if (std::size_t at = site.rfind('@'); at != std::string::npos) site.erase(0, at + 1);
  for (char& c : site) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (site.starts_with("www.")) site.erase(0, 4);
  return site.empty() ? address_of_key(entry.value("host", "")) : site;
}

}  // namespace

Json snapshot(const std::string& run, double now) {
  if (!is_safe_component(run) || run.starts_with(".")) {
    throw Failure("\"" + run + "\" is not the name of a crawl folder: choose a crawl of the list.");
  }
  const fs::path dir = runs_folder() / run;
  Json e = runs::crawl_entry(dir);
  if (!e.is_object()) throw Failure("There is no crawl " + run + " on this computer.");
  const std::string state = e.value("state", "");
  const bool live = state == "running";
  Json phase = live ? phase_of(dir) : Json();
  std::string stage = phase.is_object() && phase.contains("text") && phase["text"].is_string()
                          ? phase["text"].get<std::string>()
                          : "";
  Json ended = live ? Json() : number_or_null(e["finished_at"]);
  if (!live && ended.is_null()) ended = now;
  return Json{{"site", site_of(e)},
              {"state", live ? "live" : state},
              {"stage", stage},
              {"step", phase.is_object() ? number_or_null(phase.value("step", Json())) : Json()},
              {"of", phase.is_object() ? number_or_null(phase.value("of", Json())) : Json()},
              {"urls", e.value("urls", 0)},
              {"left", e.value("left", 0)},
              {"html", e.value("html200", Json(0))},
              {"started_at", number_or_null(e["started_at"])},
              {"ended_at", ended},
              {"until", nullptr},
              {"at", now},
              {"days", DAYS}};
}

}  // namespace zelto::follow
