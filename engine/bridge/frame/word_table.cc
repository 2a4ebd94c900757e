// The word table of the engine host: every request word the window, the
// terminal command and the MCP server send, with the actions it takes, who
// answers it, and its answer. The words answered today are one table; the
// words whose module has not landed yet are another, each giving the not-yet
// line ("Not available yet: <what> comes with <capability>.", status 3).
// When a module lands, its rows move from the second table to the first,
// with their handler.
#include "requests.h"

namespace zelto::bridge {

namespace {

constexpr std::string_view HOST = "engine host";
constexpr std::string_view RUNS = "zelto_runs";

// A word without an answer yet: who will answer it, its actions (separated
// by spaces; empty: any action or none), what it is and what it comes with.
struct NotYetWord {
  std::string_view name;
  std::string_view owner = HOST;
  std::string_view actions = "";
  std::string_view what;
  std::string_view comes_with;
};

// The words answered today. A word may have several rows, one per answer;
// its first row comes first.
const std::vector<RequestKind> ANSWERED = {
    // The window's data questions (one word each, no action).
    {.name = "sites", .answer = answer_sites, .owner = RUNS},
    {.name = "site", .answer = answer_site, .owner = RUNS},
    {.name = "crawl-data", .owner = RUNS, .write = write_crawl_data},
    {.name = "crawl-lines", .owner = RUNS, .write = write_crawl_lines},
    {.name = "page", .answer = answer_page, .owner = RUNS},
    {.name = "variants", .answer = answer_variants, .owner = RUNS},
    {.name = "icon", .answer = answer_icon, .owner = RUNS},
    {.name = "siteinfo", .answer = answer_siteinfo, .owner = "zelto_crawl"},
    {.name = "chrome", .answer = answer_chrome, .owner = "zelto_paths"},
    {.name = "subdomains", .answer = answer_subdomains},
    {.name = "update-check", .answer = answer_update_check},
    {.name = "import-preview", .answer = answer_import_preview, .owner = "zelto_import"},
    {.name = "export", .answer = answer_export, .owner = "zelto_export"},
    {.name = "source-search", .answer = answer_source_search, .owner = "zelto_crawltools"},
    {.name = "ask", .answer = answer_ask, .owner = "zelto_ask"},
    {.name = "ranges",
     .answer = answer_ranges,
     .owner = "zelto_ranges",
     .actions = "status update"},
    {.name = "cloudflare",
     .answer = answer_cloudflare,
     .owner = "zelto_cloudflare",
     .actions = "pull remove setup status"},

    // Words the shell sends by itself.
    {.name = "running", .answer = answer_running},
    {.name = "migrate", .answer = answer_migrate},

    // Store words, with the actions the shell lets through.
    {.name = "alerts",
     .answer = answer_alerts,
     .actions = "get check clear dock login menubar read"},
    {.name = "companion",
     .answer = answer_companion,
     .actions = "get notify-off notify-on off on send"},
    {.name = "chat",
     .answer = answer_chat,
     .owner = "zelto_chat",
     .actions = "get add put remove targets"},
    {.name = "connections",
     .answer = answer_connections,
     .owner = "zelto_connect",
     .actions =
         "status google-connect google-properties google-disconnect key-set key-test key-delete "
         "site-set"},
    {.name = "crawlctl", .answer = answer_crawlctl, .actions = "exclude sample skip"},
    {.name = "clarity", .answer = answer_clarity, .owner = "zelto_clarity", .actions = "get pull"},
    {.name = "localseo",
     .answer = answer_localseo,
     .owner = "zelto_local",
     .actions = "get collect estimate grid listings"},
    {.name = "dataimport",
     .answer = answer_dataimport,
     .owner = "zelto_dataimport",
     .actions = "get add detect forget"},
    {.name = "ga4archive",
     .answer = answer_ga4archive,
     .owner = "zelto_archive",
     .actions = "get pull report"},
    {.name = "gscarchive",
     .answer = answer_gscarchive,
     .owner = "zelto_archive",
     .actions = "get pull report"},
    {.name = "crawldelete",
     .answer = answer_crawldelete,
     .owner = RUNS,
     .actions = "delete property"},
    {.name = "crawlsettings",
     .answer = answer_crawlsettings,
     .owner = "zelto_settings",
     .actions = "get put"},
    {.name = "csvfile", .answer = answer_csvfile, .owner = RUNS, .actions = "put"},
    {.name = "sharefile",
     .answer = answer_sharefile,
     .owner = "zelto_share",
     .actions = "look plan"},
    {.name = "estimate", .answer = answer_estimate, .actions = "get"},
    {.name = "exportall", .answer = answer_exportall, .actions = "get make"},
    {.name = "drives", .answer = answer_drives, .owner = "zelto_export", .actions = "get put"},
    {.name = "extract",
     .answer = answer_extract,
     .owner = "zelto_crawltools",
     .actions = "get put run"},
    {.name = "graph", .answer = answer_graph, .owner = "zelto_crawltools", .actions = "get make"},
    {.name = "sitemap",
     .answer = answer_sitemap,
     .owner = "zelto_crawltools",
     .actions = "get make"},
    {.name = "compare2",
     .answer = answer_compare2,
     .owner = "zelto_crawltools",
     .actions = "diff redirects"},
    {.name = "external", .answer = answer_external, .owner = "zelto_crawltools", .actions = "get"},
    {.name = "linkops", .answer = answer_linkops, .owner = "zelto_crawltools", .actions = "get"},
    {.name = "international",
     .answer = answer_international,
     .owner = "zelto_crawltools",
     .actions = "get"},
    {.name = "history", .answer = answer_history, .owner = "zelto_crawltools", .actions = "get"},
    {.name = "decisions", .answer = answer_decisions, .owner = RUNS, .actions = "get put"},
    {.name = "robots",
     .answer = answer_robots,
     .owner = "zelto_crawltools",
     .actions = "get put delete"},
    {.name = "linkscore",
     .answer = answer_linkscore,
     .owner = "zelto_crawltools",
     .actions = "get make"},
    {.name = "follow",
     .answer = answer_follow,
     .owner = "zelto_follow",
     .actions = "get route start stop tick"},
    {.name = "imgsample", .answer = answer_imgsample, .actions = "get"},
    {.name = "crawllog", .answer = answer_crawllog, .actions = "get"},
    {.name = "issuediff", .answer = answer_issuediff, .owner = RUNS, .actions = "get"},
    {.name = "leftovers", .answer = answer_leftovers, .owner = RUNS, .actions = "stop"},
    {.name = "location", .answer = answer_location, .actions = "get check set"},
    {.name = "news", .answer = answer_news, .actions = "get refresh"},
    {.name = "dataforseo",
     .answer = answer_dataforseo,
     .owner = "zelto_dataforseo",
     .actions = "get estimate prompts"},
    {.name = "market",
     .answer = answer_market,
     .owner = "zelto_market",
     .actions = "get discover estimate moved pending run settings"},
    {.name = "pagefacts", .answer = answer_pagefacts, .actions = "get"},
    {.name = "aiprompts",
     .answer = answer_aiprompts,
     .owner = "zelto_prompts",
     .actions = "get models put"},
    {.name = "prefs", .answer = answer_prefs, .owner = RUNS, .actions = "get put restore"},
    {.name = "problem", .answer = answer_problem, .actions = "list make"},
    {.name = "report",
     .answer = answer_report,
     .owner = "zelto_report",
     .actions = "get make pack"},
    {.name = "siteaccess",
     .answer = answer_siteaccess,
     .owner = "zelto_access",
     .actions = "get delete put"},
    {.name = "slots", .answer = answer_slots, .actions = "get"},
    {.name = "urllist", .answer = answer_urllist, .actions = "put"},
    {.name = "videos", .answer = answer_videos, .actions = "get"},
    {.name = "xlsx", .answer = answer_xlsx, .owner = "zelto_xlsx", .actions = "drive make"},
    {.name = "online",
     .answer = answer_online,
     .owner = "zelto_online_sync",
     .actions =
         "apikey-create apikey-revoke apikeys auto autodown bring crawls keys link offered send "
         "start status storage sync unlink"},
    {.name = "robots",
     .answer = answer_robots_explain,
     .owner = "zelto_robots_explain",
     .actions = "explain"},
    {.name = "gsheet", .answer = answer_gsheet, .owner = "zelto_sheet", .actions = "make"},
    {.name = "links", .answer = answer_links, .owner = "zelto_link", .actions = "get off plan"},

    // The other action commands.
    {.name = "tracker",
     .answer = answer_tracker,
     .owner = "zelto_access",
     .actions = "status connect forget"},
    {.name = "tools",
     .answer = answer_tools,
     .actions = "status cli-install cli-remove claude-add claude-remove"},
    {.name = "projects", .answer = answer_projects, .actions = "get put"},
    {.name = "schedule",
     .answer = answer_schedule,
     .actions = "catchup get delete due postpone put run skip stop"},
    {.name = "notify", .answer = answer_notify, .owner = "zelto_notify", .actions = "send"},
    {.name = "analysis", .answer = answer_analysis, .actions = "get add delete update"},
    {.name = "plan", .answer = answer_plan, .actions = "get put"},
    {.name = "sitescompare", .answer = answer_sitescompare, .owner = RUNS, .actions = "get"},
    {.name = "dashboards", .answer = answer_dashboards, .actions = "get put"},
    {.name = "exportroute", .answer = answer_exportroute, .actions = "get put"},
    {.name = "files", .answer = answer_files, .actions = "get"},
    {.name = "cwv", .answer = answer_cwv, .actions = "get check"},
    {.name = "tracked",
     .answer = answer_tracked,
     .owner = "zelto_archive",
     .actions = "get pull put"},
};

// The words whose module has not landed yet.
const std::vector<NotYetWord> NOT_YET = {};

}  // namespace

const std::vector<RequestKind>& request_kinds() {
  static const std::vector<RequestKind> KINDS = [] {
    std::vector<RequestKind> kinds = ANSWERED;
    for (const NotYetWord& word : NOT_YET) {
      kinds.push_back({.name = word.name,
                       .answer = nullptr,
                       .owner = word.owner,
                       .actions = word.actions,
                       .not_yet = {.what = word.what, .comes_with = word.comes_with}});
    }
    return kinds;
  }();
  return KINDS;
}

}  // namespace zelto::bridge
