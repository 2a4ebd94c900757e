// The catalogue tables and the loading of the check groups.
#include <dlfcn.h>

#include <system_error>

#include "driver.h"

namespace zelto::checks {

namespace fs = std::filesystem;

// Each name is part of a library's file name, and the order here is the order of loading, which
// also decides whose phrase stands in union_expect.
const std::vector<std::string> GROUPS = {
    "indexation", "page_basics", "markup_outline", "redirects",      "hreflang",      "sitemaps",
    "security",   "links",       "images",         "duplicates",     "schema_markup", "rendering",
    "amp",        "performance", "accessibility",  "emerging",       "external",      "browser",
    "lighthouse", "fetches",     "validators",     "language",       "history",       "rollups",
    "connected",  "logs",        "services",       "answer_engines", "reading",       "platforms",
    "clarity",    "hybrid",      "local"};

const std::vector<std::string> AI_GROUPS = {"reading", "services"};

const std::set<std::string> TOOL_DEFAULT = {"ON-037", "ON-038", "ON-019", "ON-020",  "ON-001",
                                            "ON-002", "ON-005", "ON-013", "IN-028B", "ON-052",
                                            "PE-065", "PE-066", "PE-079", "ON-016",  "ON-031",
                                            "ON-032", "ON-008", "CO-037", "ON-054",  "DU-001"};

const std::string TOOL_NOTE =
    "No search engine sets this limit. Other tools flag it as a prompt to look; Zelto does the "
    "same.";

const std::map<std::string, std::string> LIST_ID = {
    {"IN-029B", "IN-029"}, {"IN-033B", "IN-033"}, {"IN-034B", "IN-034"}, {"IN-035B", "IN-035"},
    {"IN-044B", "IN-044"}, {"IN-045B", "IN-045"}, {"IN-046B", "IN-046"}, {"IN-056B", "IN-056"},
    {"IN-072B", "IN-072"}, {"IN-073B", "IN-073"}, {"IN-074B", "IN-074"}, {"IN-075B", "IN-075"},
    {"OR-018", "OR-020"},  {"OR-010", "OR-021"}};

// Asks the dynamic linker which loaded file holds this very function, and gives that file's
// folder; an empty path means the linker could not tell.
fs::path module_folder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&module_folder), &info) == 0 || !info.dli_fname) {
    return {};
  }
  return fs::path(info.dli_fname).parent_path();
}

// Loads the groups found in folder, in the order of GROUPS. A missing file is passed over, but one
// that is there and cannot be used throws, which ends the loading. The handles are never closed,
// because the Group pointers returned, and the code they lead to, live inside the libraries.
std::vector<GroupEntry> groups(const fs::path& folder) {
  std::vector<GroupEntry> out;
  for (const auto& name : GROUPS) {
    fs::path file = folder / ("libchecks." + name + ".so");
    std::error_code ec;
    // With ec given, exists does not throw: a path that cannot be examined counts as not
    // installed.
    if (!fs::exists(file, ec)) continue;  // not installed: skipped without a word
    // RTLD_NOW resolves every function at once, so a library with a missing symbol fails here and
    // not in the middle of an audit. RTLD_GLOBAL offers its symbols to the libraries loaded after
    // it.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
      const char* why = ::dlerror();
      throw Error("The check group " + name + " cannot be loaded from " + file.string() + " (" +
                  (why ? why : "unknown reason") + "); reinstall Zelto.");
    }
    auto entry = reinterpret_cast<const Group* (*)()>(::dlsym(handle, kGroupEntry));
    if (!entry) {
      throw Error("The check group file " + file.string() + " has no " + kGroupEntry +
                  " entry; it is not a check group of this Zelto version.");
    }
    const Group* g = entry();
    if (!g || !g->run) {
      throw Error("The check group " + name + " in " + file.string() +
                  " gave no run function; reinstall Zelto.");
    }
    out.push_back(GroupEntry{name, g});
  }
  return out;
}

// Joins the groups' phrases into one table. An id keeps the place where it first came up and takes
// the phrase given last: X "a", Y "b", then X "c" gives X "c", Y "b".
Table union_expect(const std::vector<GroupEntry>& entries) {
  Table out;
  auto put = [&](const std::string& id, const std::string& phrase) {
    for (auto& [k, v] : out) {
      if (k == id) {
        v = phrase;
        return;
      }
    }
    out.emplace_back(id, phrase);
  };
  for (const auto& e : entries) {
    for (const auto& [id, phrase] : e.group->EXPECT) put(id, phrase);
  }
  // Put last, so D12 ends with an empty phrase even when a group gave it one.
  put("D12", "");
  return out;
}

}  // namespace zelto::checks
