#include "engine_words.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace zelto::shell {
namespace {

struct StorePairs {
  std::string_view cmd;
  std::initializer_list<std::string_view> actions;
};

// Command words of `store` with the actions allowed for each; compared
// byte for byte, case-sensitive.
const StorePairs kStorePairs[] = {
    {"aiprompts", {"get", "models", "put"}},
    {"alerts", {"get", "check", "clear", "dock", "login", "menubar", "read"}},
    {"analysis", {"get", "add", "delete", "update"}},
    {"chat", {"get", "add", "put", "remove", "targets"}},
    {"clarity", {"get", "pull"}},
    {"cloudflare", {"pull", "remove", "setup", "status"}},
    {"companion", {"get", "notify-off", "notify-on", "off", "on", "send"}},
    {"compare2", {"diff", "redirects"}},
    {"crawlctl", {"exclude", "sample", "skip"}},
    {"crawldelete", {"delete", "property"}},
    {"crawllog", {"get"}},
    {"crawlsettings", {"get", "put"}},
    {"csvfile", {"put"}},
    {"cwv", {"get", "check"}},
    {"dataforseo", {"get", "estimate", "prompts"}},
    {"dataimport", {"get", "add", "detect", "forget"}},
    {"decisions", {"get", "put"}},
    {"drives", {"get", "put"}},
    {"estimate", {"get"}},
    {"exportall", {"get", "make"}},
    {"exportroute", {"get", "put"}},
    {"external", {"get"}},
    {"extract", {"get", "put", "run"}},
    {"files", {"get"}},
    {"follow", {"get", "route", "start", "stop", "tick"}},
    {"ga4archive", {"get", "pull", "report"}},
    {"graph", {"get", "make"}},
    {"gscarchive", {"get", "pull", "report"}},
    {"gsheet", {"make"}},
    {"history", {"get"}},
    {"imgsample", {"get"}},
    {"international", {"get"}},
    {"issuediff", {"get"}},
    {"leftovers", {"stop"}},
    {"linkops", {"get"}},
    {"links", {"get", "off", "plan"}},
    {"linkscore", {"get", "make"}},
    {"localseo", {"get", "collect", "estimate", "grid", "listings"}},
    {"location", {"get", "check", "set"}},
    {"market", {"get", "discover", "estimate", "moved", "pending", "run", "settings"}},
    {"news", {"get", "refresh"}},
    {"notify", {"send"}},
    {"online",
     {"apikey-create", "apikey-revoke", "apikeys", "auto", "autodown", "bring", "crawls", "keys",
      "link", "offered", "send", "start", "status", "storage", "sync", "unlink"}},
    {"pagefacts", {"get"}},
    {"plan", {"get", "put"}},
    {"prefs", {"get", "put", "restore"}},
    {"problem", {"list", "make"}},
    {"report", {"get", "make", "pack"}},
    {"robots", {"get", "delete", "explain", "put"}},
    {"schedule", {"get", "delete", "postpone", "put", "run", "skip", "stop"}},
    {"sharefile", {"look", "plan"}},
    {"siteaccess", {"get", "delete", "put"}},
    {"sitemap", {"get", "make"}},
    {"sitescompare", {"get"}},
    {"slots", {"get"}},
    {"tracked", {"get", "pull", "put"}},
    {"urllist", {"put"}},
    {"videos", {"get"}},
    {"xlsx", {"drive", "make"}},
};

constexpr std::string_view kConnectionActions[] = {
    "status",  "google-connect", "google-properties", "google-disconnect",
    "key-set", "key-test",       "key-delete",        "site-set"};
constexpr std::string_view kTrackerActions[] = {"status", "forget", "connect"};
constexpr std::string_view kRangeActions[] = {"status", "update"};

constexpr std::string_view kJobKinds[] = {"logs",     "send",     "sync",    "link",    "crawl",
                                          "share",    "resume",   "import",  "refetch", "sfcrawl",
                                          "publish",  "botview",  "prompts", "recheck", "install",
                                          "aireview", "backlinks"};

// The fifteen requests that only pass words.
constexpr std::string_view kRequests[] = {
    "sites",        "site_data",     "crawl_data",     "crawl_lines",  "page_data",
    "variants",     "siteinfo",      "subdomains",     "icon",         "chrome",
    "update_check", "source_search", "import_preview", "export_crawl", "ask"};
constexpr std::string_view kActions[] = {"store",  "connections", "tracker", "tools",
                                         "ranges", "dashboards",  "projects"};

template <std::size_t N>
bool one_of(const std::string_view (&list)[N], std::string_view v) {
  return std::find(std::begin(list), std::end(list), v) != std::end(list);
}

EngineCallOrRefusal words(Words w) {
  return {EngineCall{std::move(w), std::nullopt}, {}};
}
EngineCallOrRefusal with_input(Words w, std::string input) {
  return {EngineCall{std::move(w), std::move(input)}, {}};
}
EngineCallOrRefusal refused(std::string text) {
  return {std::nullopt, std::move(text)};
}

EngineCallOrRefusal request_words(std::string_view c, const Args& a) {
  if (c == "sites") return words({"sites"});
  if (c == "site_data") return words({"site", a.text("host")});
  if (c == "crawl_data") return words({"crawl-data", a.text("run")});
  if (c == "crawl_lines") return words({"crawl-lines", a.text("run")});
  if (c == "page_data") return words({"page", a.text("run"), a.text("url")});
  if (c == "variants") return words({"variants", a.text("target")});
  if (c == "siteinfo") return words({"siteinfo", a.text("target")});
  if (c == "subdomains") return words({"subdomains", a.text("host")});
  if (c == "icon") return words({"icon", a.text("host")});
  if (c == "chrome") return words({"chrome"});
  if (c == "update_check") return words({"update-check"});
  if (c == "source_search")
    return words({"source-search", a.text("run"), "--spec", a.text("spec")});
  if (c == "import_preview") {
    Words w{"import-preview", a.text("file")};
    if (!a.text("mapping").empty()) w.insert(w.end(), {"--map", a.text("mapping")});
    return words(std::move(w));
  }
  if (c == "export_crawl") {
    Words w{"export"};
    if (a.text("dest").empty())
      w.push_back("--list");
    else
      w.insert(w.end(), {a.text("run"), a.text("dest")});
    const auto& to = a.opt_text("to");
    if (to && !to->empty()) w.push_back("--to=" + *to);
    return words(std::move(w));
  }
  // ask
  Words w{"ask", "--menu=" + a.text("menu")};
  w.push_back(a.flag("warm") ? "--warm" : "--question=" + a.text("question"));
  return words(std::move(w));
}

EngineCallOrRefusal action_words(std::string_view c, const Args& a) {
  if (c == "store") {
    const auto& cmd = a.text("cmd");
    const auto& action = a.text("action");
    if (!store_pair_allowed(cmd, action)) return refused("unknown: " + cmd + " " + action);
    Words w{cmd, action};
    if (!a.text("arg").empty()) w.push_back(a.text("arg"));
    return with_input(std::move(w), a.text("input"));
  }
  if (c == "connections") {
    const auto& action = a.text("action");
    if (!one_of(kConnectionActions, action)) return refused("unknown action: " + action);
    Words w{"connections", action};
    if (!a.text("arg").empty()) w.push_back(a.text("arg"));
    if (!a.text("host").empty()) w.insert(w.end(), {"--host", a.text("host")});
    return with_input(std::move(w), a.text("input"));
  }
  if (c == "tracker") {
    const auto& action = a.text("action");
    if (!one_of(kTrackerActions, action)) return refused("unknown action: " + action);
    return with_input({"tracker", action, a.text("name")}, a.text("input"));
  }
  if (c == "tools") return words({"tools", a.text("action")});
  if (c == "ranges") {
    const auto& action = a.text("action");
    if (!one_of(kRangeActions, action)) return refused("unknown action: " + action);
    return words({"ranges", action});
  }
  // dashboards, projects
  return with_input({std::string(c), a.text("action")}, a.text("input"));
}

}  // namespace

bool store_pair_allowed(std::string_view cmd, std::string_view action) {
  for (const auto& row : kStorePairs) {
    if (row.cmd != cmd) continue;
    return std::find(row.actions.begin(), row.actions.end(), action) != row.actions.end();
  }
  return false;
}

bool is_job_kind(std::string_view kind) {
  return one_of(kJobKinds, kind);
}

std::vector<WordActions> store_pairs() {
  std::vector<WordActions> out;
  for (const auto& row : kStorePairs) out.push_back({row.cmd, {row.actions}});
  return out;
}

std::vector<WordActions> action_command_actions() {
  return {{"connections", {std::begin(kConnectionActions), std::end(kConnectionActions)}},
          {"tracker", {std::begin(kTrackerActions), std::end(kTrackerActions)}},
          {"ranges", {std::begin(kRangeActions), std::end(kRangeActions)}}};
}

std::vector<std::string_view> job_kinds() {
  return {std::begin(kJobKinds), std::end(kJobKinds)};
}

bool is_engine_command(std::string_view command) {
  return one_of(kRequests, command) || one_of(kActions, command);
}

EngineCallOrRefusal engine_call(std::string_view command, const Args& args) {
  if (one_of(kRequests, command)) return request_words(command, args);
  return action_words(command, args);
}

}  // namespace zelto::shell
