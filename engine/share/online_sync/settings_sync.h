// Settings sync: the three settings parts of this computer (the portfolios
// _projects.json, the connection choices _connections.json, the property
// crawl settings crawl-settings.json) kept in step with the account's
// copies, merged when both sides changed, both copies backed up first.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "online_sync.h"

namespace zelto::online {

struct Part {
  std::string_view name;
  std::filesystem::path (*path)();
  const char* empty_value;  // JSON text of the part's default
};
// projects, connections, crawlsettings, in that order.
extern const std::vector<Part> PARTS;
const Part& part_named(std::string_view name);

// The part's value; its default when the file is missing or unreadable.
Json load(std::string_view part);
// Replaces the part's file whole, under its lock.
void save(std::string_view part, const Json& o);
// SHA-256 of the canonical text: keys sorted, no white space, UTF-8 as is,
// integers apart from floats, floats in their shortest form.
std::string fp(const Json& o);

// The two versions combined: this computer's (mine) and the account's.
Json merge(std::string_view part, const Json& mine, const Json& theirs);
// Both copies written to sync-backups/<part>-<stamp>.json; 30 kept a part.
void backup(std::string_view part, const Json& mine, const Json& theirs);
// Whether b holds everything a holds.
bool subset(const Json& a, const Json& b);
Json summary(std::string_view part, const Json& o);
bool empty(std::string_view part, const Json& o);

// The comparison of both sides at link time; changes nothing.
Json first_look(Online& o);
// The regular sync: part name -> "to Zelto Online", "from Zelto Online" or
// "merged" for each part that moved.
Json sync();
// The first sync from the user's choice ("online", "mac" or "merge"): the
// sync answer ({"moved", then the status}).
Json start(const std::string& policy);

}  // namespace zelto::online
