// Which channels a site's messages go to: its property route, else the
// route of the first portfolio that lists it and has one, else the default
// channels.
#include "chat.h"
#include "core/files.h"
#include "core/site.h"
#include "core/text.h"

namespace zelto::chat {

namespace {

// Picks at most one route for a host and returns the channel records it names, in the order of the
// channel list. targets tries the property route first and reads the portfolio file only if there
// is none and a runs folder was given. Hosts and listed sites both pass through host_key, so they
// are compared in the same form. Wrongly shaped portfolio data throws, and send reports that as
// its "error".
std::string host_key(const std::string& host) {
  return address_of(host);
}

// A missing file, bad UTF-8 or broken JSON means no portfolios, so the default channels apply;
// JSON that parses but has the wrong shape throws.
Json portfolios(const fs::path& runs) {
  std::string text;
  if (!try_read_file(runs / "_projects.json", text) || !is_valid_utf8(text)) return Json::array();
  Json doc;
  try {
    doc = loads(text);
  } catch (const std::exception&) {
    return Json::array();
  }
  if (!doc.is_object()) {
    throw Error("The portfolio file " + (runs / "_projects.json").string() +
                " is not a JSON object; open the portfolios in Zelto to write it again.");
  }
  Json folders = doc.contains("folders") ? doc["folders"] : Json();
  if (!is_set(folders)) return Json::array();
  if (!folders.is_array()) {
    throw Error("The portfolio list in " + (runs / "_projects.json").string() +
                " is not a list; open the portfolios in Zelto to write it again.");
  }
  return folders;
}

bool lists_host(const Json& folder, const std::string& key) {
  if (!folder.is_object()) {
    throw Error(
        "A portfolio in _projects.json is not a JSON object; open the portfolios in "
        "Zelto to write them again.");
  }
  Json sites = folder.contains("sites") ? folder["sites"] : Json();
  if (!is_set(sites)) return false;
  if (!sites.is_array()) {
    throw Error(
        "The sites of a portfolio in _projects.json are not a list; open the portfolios "
        "in Zelto to write them again.");
  }
  for (const auto& s : sites) {
    if (host_key(s.is_string() ? s.get<std::string>() : s.dump()) == key) return true;
  }
  return false;
}

}  // namespace

Json targets(const fs::path& data, const std::string& host, const std::optional<fs::path>& runs) {
  Json rec = prefs(data);
  const Json& routes = rec["routes"];
  std::string key = host_key(host);
  // Points into rec, which must stay unchanged while it is used. Null means no route was found,
  // which differs from a route with an empty list: that one selects no channel.
  const Json* route = nullptr;
  if (routes.contains("property:" + key)) route = &routes["property:" + key];
  if (!route && runs && !runs->empty()) {
    for (const auto& folder : portfolios(*runs)) {
      // lists_host runs before the id is asked for, and throws on a folder that is not an object.
      // A folder without an id cannot have a route and is skipped.
      if (key.empty() || !lists_host(folder, key) || !folder.contains("id")) continue;
      const Json& id = folder["id"];
      std::string rk = "portfolio:" + (id.is_string() ? id.get<std::string>() : id.dump());
      // A portfolio that lists the host but has no route does not end the search: if folders 3 and
      // 7 both list it and only "portfolio:7" is routed, 7 is used.
      if (routes.contains(rk)) {
        route = &routes[rk];
        break;
      }
    }
  }
  Json out = Json::array();
  for (const auto& c : rec["channels"]) {
    bool take = false;
    // The "default" switch matters only without a route; a routed channel is taken even with that
    // switch off.
    if (!route) {
      take = c["default"].get<bool>();
    } else {
      for (const auto& id : *route) take |= id == c["id"];
    }
    if (take) out.push_back(c);
  }
  return out;
}

}  // namespace zelto::chat
