// A link spec resolved into its title and properties, and the plan of what
// a link of that spec could carry.
#include <algorithm>

#include "core/files.h"
#include "core/text.h"
#include "share_links.h"
#include "values.h"

namespace zelto::link {

namespace {

using values::empty;
using values::member;

// Works out which properties and crawls a spec means and reports what a link of them would hold,
// without storing anything. resolve() is shared: plan() turns its result into counts and file
// lists to choose from, and publish() uploads the same choice. The portfolios come from
// _projects.json; when that cannot be read, an empty object takes its place, so a spec that names
// its hosts directly still works and one that names a portfolio fails.
Json projects() {
  std::string text;
  if (!try_read_file(settings().runs / "_projects.json", text)) return Json::object();
  // Not UTF-8, or a byte-order mark before the JSON: not a file of ours.
  if (repair_utf8(text) != text || text.starts_with("\xEF\xBB\xBF")) return Json::object();
  try {
    return loads(text);
  } catch (const std::exception&) {
    return Json::object();
  }
}

// std::stod is not guarded here because crawls_of() has already thrown for a text that is not
// wholly a number.
double started_of(const Json& st) {
  const Json& v = member(st, "started_at");
  if (v.is_number()) return v.get<double>();
  if (v.is_string() && !strip(v.get<std::string>()).empty()) return std::stod(v.get<std::string>());
  return 0.0;
}

std::size_t count_of(const Json& v) {
  return v.is_array() || v.is_object() ? v.size() : 0;
}

}  // namespace

// Gives each distinct host its chosen runs and the full list of its crawls. A host without crawls
// stays in with empty lists; it is publish() that refuses a spec with no run at all.
Resolved resolve(const Json& spec) {
  Json file = projects();
  std::vector<std::string> hosts;
  const Json& given = member(spec, "hosts");
  if (given.is_array()) {
    for (const Json& h : given) {
      if (empty(h)) continue;
      hosts.push_back(bare(h));
    }
  }
  const Json& t = member(spec, "title");
  std::string title = !empty(t) && t.is_string() ? t.get<std::string>() : std::string();
  const Json& portfolio = member(spec, "portfolio");
  if (!empty(portfolio)) {
    const Json* folder = nullptr;
    const Json& folders = member(file, "folders");
    if (folders.is_array()) {
      for (const Json& f : folders) {
        if (f.is_object() && f.contains("id") && f["id"] == portfolio) {
          folder = &f;
          break;
        }
      }
    }
    if (!folder) throw Failure("There is no such portfolio on this computer.");
    const Json& name = member(*folder, "name");
    if (title.empty() && name.is_string()) title = name.get<std::string>();
    // The portfolio only fills gaps: hosts given in the spec win over its sites, just as a given
    // title wins over its name.
    if (hosts.empty()) {
      const Json& sites = member(*folder, "sites");
      if (sites.is_array())
        for (const Json& h : sites) hosts.push_back(bare(h));
    }
  }
  if (hosts.empty()) throw Failure("Choose a property to share.");
  Json choice = empty(member(spec, "crawls")) ? Json("latest") : member(spec, "crawls");
  Resolved r;
  r.sites = Json::array();
  std::vector<std::string> seen;
  for (const std::string& host : hosts) {
    // Duplicates are dropped after bare(), keeping the first place of each host in the order.
    if (std::find(seen.begin(), seen.end(), host) != seen.end()) continue;
    seen.push_back(host);
    Json crawls = crawls_of(host);
    Json runs = Json::array();
    Json all = Json::array();
    std::vector<std::string> names;
    for (const Json& c : crawls) {
      names.push_back(c[0].get<std::string>());
      all.push_back({{"run", c[0]}, {"label", label_of(c[1])}, {"started_at", started_of(c[1])}});
    }
    // "all" takes each crawl and "latest" the first name, as the list is newest first. An object
    // maps a host to run names, and names that are not among this host's crawls are dropped, so a
    // spec cannot pull in another property's run. Any other value chooses nothing.
    if (choice == "all") {
      for (const auto& n : names) runs.push_back(n);
    } else if (choice == "latest") {
      if (!names.empty()) runs.push_back(names.front());
    } else if (choice.is_object()) {
      const Json& listed = member(choice, host.c_str());
      if (listed.is_array()) {
        for (const Json& n : listed)
          if (n.is_string() &&
              std::find(names.begin(), names.end(), n.get<std::string>()) != names.end())
            runs.push_back(n);
      }
    }
    r.sites.push_back({{"host", host}, {"runs", runs}, {"all", all}});
  }
  // With neither a given title nor a portfolio name, one property lends its host and several get a
  // common title.
  if (title.empty())
    title = r.sites.size() == 1 ? r.sites[0]["host"].get<std::string>()
                                : std::string("Shared properties");
  r.title = title;
  return r;
}

Json plan(const Json& spec) {
  Resolved r = resolve(spec);
  Json sites = Json::array();
  // All three sections are asked for, whatever the spec says, because the plan shows what could be
  // shared.
  const Json every = {{"plan", 1}, {"analysis", 1}, {"competitors", 1}};
  for (const Json& s : r.sites) {
    const std::string host = s["host"].get<std::string>();
    Json q = quoril_of(host, every);
    std::vector<std::string> chosen;
    // The files follow the chosen runs only, so another choice of crawls changes this list.
    for (const Json& run : s["runs"]) chosen.push_back(run.get<std::string>());
    sites.push_back({{"host", host},
                     {"crawls", s["all"]},
                     {"chosen", s["runs"]},
                     {"quoril",
                      {{"plan", count_of(member(member(q, "plan"), "items"))},
                       {"analysis", count_of(member(q, "analysis"))},
                       {"competitors", count_of(member(member(q, "competitors"), "domains"))}}},
                     {"files", files_of(chosen)}});
  }
  return {{"title", r.title}, {"sites", sites}, {"mirror", mirror()}};
}

}  // namespace zelto::link
