// Requests: engine commands that answer once and end. The whole standard
// output is the answer (one JSON text and a line feed); exit status 0 means
// success, otherwise standard error holds one sentence saying why. Input
// text comes on standard input and is read to its end before the answer.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "words.h"

namespace zelto::bridge {

// Gets the words after the command word and the input text; returns the
// answer text, or throws zelto::Error (exit 1) or UsageError (exit 2).
using RequestHandler = std::string (*)(const Words& args, const std::string& input);
// An answer too large to hold whole, written a piece at a time to `out`
// (a failure part-way still ends the request with status 1, so a reader
// takes the output only with status 0).
using AnswerOut = std::function<void(std::string_view piece)>;
using RequestWriter = void (*)(const Words& args, const std::string& input, const AnswerOut& out);

// What a word without an answer yet is, and the capability it comes with.
struct NotYet {
  std::string_view what;
  std::string_view comes_with;
};

// One row of the word table (word_table.cc).
struct RequestKind {
  std::string_view name;
  RequestHandler answer;  // null: answers the not-yet line
  std::string_view owner = "engine host";
  // The actions of this row, separated by spaces; empty: the word takes any
  // action (or none). A word may have several rows, one per answer.
  std::string_view actions = "";
  NotYet not_yet = {};
  RequestWriter write = nullptr;  // given: answers in pieces instead of `answer`
};

const std::vector<RequestKind>& request_kinds();
// The row for the word and its action (the first argument). A word whose
// rows all list actions but none of `args[0]` gets its first row, whose
// answer then refuses the action.
const RequestKind* find_request_kind(std::string_view word, const Words& args = {});
// The rows' actions as a list.
std::vector<std::string_view> actions_of(const RequestKind& kind);

// Reads standard input to its end, runs the handler and prints the answer;
// a row without a handler prints the not-yet line and exits with status 3.
int run_request(const RequestKind& kind, const Words& args);

// The answers (requests_*.cc).
std::string answer_running(const Words& args, const std::string& input);
std::string answer_slots(const Words& args, const std::string& input);
std::string answer_market(const Words& args, const std::string& input);
std::string answer_chrome(const Words& args, const std::string& input);
std::string answer_location(const Words& args, const std::string& input);
std::string answer_migrate(const Words& args, const std::string& input);
std::string answer_follow(const Words& args, const std::string& input);
// "follow route": whether this computer may share now, as JSON text.
std::string answer_share_route();
std::string answer_crawlsettings(const Words& args, const std::string& input);
std::string answer_crawlctl(const Words& args, const std::string& input);
std::string answer_sites(const Words& args, const std::string& input);
std::string answer_site(const Words& args, const std::string& input);
void write_crawl_data(const Words& args, const std::string& input, const AnswerOut& out);
void write_crawl_lines(const Words& args, const std::string& input, const AnswerOut& out);
std::string answer_page(const Words& args, const std::string& input);
std::string answer_pagefacts(const Words& args, const std::string& input);
std::string answer_imgsample(const Words& args, const std::string& input);
std::string answer_crawllog(const Words& args, const std::string& input);
std::string answer_news(const Words& args, const std::string& input);
std::string answer_dataforseo(const Words& args, const std::string& input);
std::string answer_aiprompts(const Words& args, const std::string& input);
std::string answer_ask(const Words& args, const std::string& input);
std::string answer_leftovers(const Words& args, const std::string& input);
std::string answer_prefs(const Words& args, const std::string& input);
std::string answer_variants(const Words& args, const std::string& input);
std::string answer_icon(const Words& args, const std::string& input);
std::string answer_issuediff(const Words& args, const std::string& input);
std::string answer_crawldelete(const Words& args, const std::string& input);
std::string answer_csvfile(const Words& args, const std::string& input);
std::string answer_tracker(const Words& args, const std::string& input);
std::string answer_chat(const Words& args, const std::string& input);
std::string answer_dashboards(const Words& args, const std::string& input);
std::string answer_exportroute(const Words& args, const std::string& input);
std::string answer_files(const Words& args, const std::string& input);
std::string answer_cwv(const Words& args, const std::string& input);
std::string answer_tracked(const Words& args, const std::string& input);
std::string answer_connections(const Words& args, const std::string& input);
std::string answer_dataimport(const Words& args, const std::string& input);
std::string answer_gscarchive(const Words& args, const std::string& input);
std::string answer_ga4archive(const Words& args, const std::string& input);
std::string answer_clarity(const Words& args, const std::string& input);
std::string answer_localseo(const Words& args, const std::string& input);
std::string answer_xlsx(const Words& args, const std::string& input);
std::string answer_report(const Words& args, const std::string& input);
std::string answer_gsheet(const Words& args, const std::string& input);
std::string answer_update_check(const Words& args, const std::string& input);
std::string answer_videos(const Words& args, const std::string& input);
std::string answer_problem(const Words& args, const std::string& input);
std::string answer_tools(const Words& args, const std::string& input);
std::string answer_alerts(const Words& args, const std::string& input);
std::string answer_companion(const Words& args, const std::string& input);
// Sends Zelto Go's summary again when it is on; a failure stays in its
// record (requests_companion.cc).
void companion_send();
std::string answer_siteaccess(const Words& args, const std::string& input);
std::string answer_urllist(const Words& args, const std::string& input);
std::string answer_projects(const Words& args, const std::string& input);
std::string answer_schedule(const Words& args, const std::string& input);
std::string answer_notify(const Words& args, const std::string& input);
std::string answer_analysis(const Words& args, const std::string& input);
std::string answer_plan(const Words& args, const std::string& input);
std::string answer_sitescompare(const Words& args, const std::string& input);
std::string answer_siteinfo(const Words& args, const std::string& input);
std::string answer_estimate(const Words& args, const std::string& input);
std::string answer_subdomains(const Words& args, const std::string& input);
std::string answer_import_preview(const Words& args, const std::string& input);
std::string answer_exportall(const Words& args, const std::string& input);
std::string answer_export(const Words& args, const std::string& input);
std::string answer_drives(const Words& args, const std::string& input);
std::string answer_sharefile(const Words& args, const std::string& input);
// Sends a file another output wrote to "server" or "gdrive:ACCOUNT" through
// the export module; its answer {to, sent | drive, account, files} as JSON.
std::string deliver_made(const std::string& path, const std::string& to);
// Every table of the crawl in RUN's folder as CSV files in `folder` (the
// export module's Standard format): {"folder", "files", "rows", "skipped"}.
std::string export_standard(const std::string& run, const std::string& folder);
// "tracker status|connect|forget server", answered by the export module.
std::string answer_export_server(const std::string& action, const std::string& input);
// "tracker status|connect|forget jira" (jobs/run_send.cc).
std::string answer_jira(const std::string& action, const std::string& input);
std::string answer_ranges(const Words& args, const std::string& input);
std::string answer_cloudflare(const Words& args, const std::string& input);
std::string answer_robots_explain(const Words& args, const std::string& input);
std::string answer_online(const Words& args, const std::string& input);
std::string answer_links(const Words& args, const std::string& input);
std::string answer_linkscore(const Words& args, const std::string& input);
std::string answer_source_search(const Words& args, const std::string& input);
std::string answer_extract(const Words& args, const std::string& input);
std::string answer_graph(const Words& args, const std::string& input);
std::string answer_robots(const Words& args, const std::string& input);
std::string answer_sitemap(const Words& args, const std::string& input);
std::string answer_compare2(const Words& args, const std::string& input);
std::string answer_decisions(const Words& args, const std::string& input);
std::string answer_history(const Words& args, const std::string& input);
std::string answer_external(const Words& args, const std::string& input);
std::string answer_linkops(const Words& args, const std::string& input);
std::string answer_international(const Words& args, const std::string& input);

// The first word after the command (its action), or a UsageError naming the
// actions the command knows.
std::string action_of(std::string_view command, const Words& args,
                      const std::vector<std::string_view>& actions);

}  // namespace zelto::bridge
