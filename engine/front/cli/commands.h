// The inner surface of the terminal command, shared by its files and its
// tests. The module's public surface (what other modules load) is
// cli.h.
//
// The parsed command line is one JSON record (`Args`): one member per
// argument of the chosen subcommand plus "cmd" and, for the read
// subcommands, "what". A handler that needs a non-zero exit status throws
// Exit (through die); zelto_main turns it into the status.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli.h"
#include "core/errors.h"
#include "core/json.h"
#include "folders/runs/runs.h"

namespace zelto::cli {

using Args = Json;

// Ends the command: zelto_main prints "zelto: " + message on standard error
// (nothing when the message is empty) and exits with `code`.
struct Exit {
  int code = 1;
  std::string message;
};

// The reader of standard output went away: end with status 0, silently.
struct BrokenPipe {};

// Standard output could not be written (a full disk): the command ends with
// this sentence, never taken for a crawl that cannot be read.
class WriteFailed : public Error {
 public:
  using Error::Error;
};

[[noreturn]] void die(const std::string& msg, int code = 1);

// Exit statuses.
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_GATE = 3;
inline constexpr int EXIT_ABORTED = 130;

// ------------------------------------------------------------ module values

// The engine folder (one level above the app folder holding this module)
// and the engine host beside this module.
const std::filesystem::path& engine_folder();
const std::filesystem::path& bridge_path();
// Standard error is a terminal (read once).
bool stderr_is_tty();

// ------------------------------------------------------------ grammar

// Parses the words after the program name. Throws HelpText for -h/--help,
// UsageError for a wrong command line.
struct HelpText {
  std::string text;
};
Args parse_command_line(const std::vector<std::string>& words);
// The top-level help (usage, description, subcommands, epilog).
std::string top_help();

// ------------------------------------------------------------ engine calls

// One request to the engine host: its whole standard output, or die with
// the last line of its standard error ("the engine stopped" when empty).
std::string bridge(const std::vector<std::string>& words);
std::filesystem::path runs_dir();
// Every crawl record of the "sites" answer, site after site.
Json all_crawls();
// Last non-blank line of a failed engine host's standard error.
std::string failure_line(std::string_view err);

// ------------------------------------------------------------ numbers

std::string n(const Json& v);
std::string share(const Json& a, const Json& b);
// The decimal text of a parsed number as the crawl job receives it: "3"
// for the whole-number default, the shortest round-trip text otherwise.
std::string number_text(const Json& v);
// Fixed point, halves to even ("%.0f" of seconds and the like).
std::string fixed(double v, int decimals);
// The word for a count: `one` when the count is exactly 1 (a number, or
// the text "1"), else `many`.
std::string_view plural(const Json& count, std::string_view one, std::string_view many);
// The count through n and its word: "1 URL", "1,204 URLs", " URLs" for null.
std::string counted(const Json& count, std::string_view one, std::string_view many);

// ------------------------------------------------------------ jobs

struct JobOutcome {
  Json result;
  double seconds = 0;
  bool stopped = false;
};

// The state the job runner keeps while reading one job's lines; separate
// from the process so the line rules can be tested on their own.
struct JobState {
  bool crawling_first = false;
  bool crawling = false;
  bool reading_sources = false;  // the crawl's Data Sources step runs
  // The crawl's step after its fetching that runs (rendering, extra
  // requests, Lighthouse, the sources, the server log), which a first
  // Ctrl+C stops cleanly as it stops the crawl; empty in the others.
  std::string later_step;
  // The job's Checks step runs: a first Ctrl+C ends the checks cleanly.
  bool in_checks = false;
  bool stopping = false;
  double t0 = 0;
  long long fetched = 0, queued = 0, found = 0;
  std::optional<Json> result;
  std::vector<std::string> tail;
  bool progress = false;
  std::size_t drawn = 0;  // characters of the progress line on the terminal
  // What the crawl does once its URLs are fetched (the links to other
  // sites, the language probes, the save), or empty.
  std::string work;
  // What a step did not do (its notes, skips and stalls), each said once as
  // it came, verbose or not.
  std::vector<std::string> not_done;
};

// Where the job runner writes; the real one writes standard error.
struct JobScreen {
  bool tty = false;
  int width = 160;
  std::string text;  // what was written (for tests); the real screen writes at once
  bool to_stderr = false;
  void write(const std::string& s);
};

// The rules of one output line (tail, RESULT, @Q, @URL, STEP, verbose).
void take_line(JobState& st, JobScreen& screen, const Args& a, std::string line, double now);
// The progress text for the state at time `now`.
std::string progress_text(const JobState& st, const Args& a, double now);
void say(JobState& st, JobScreen& screen, const std::string& msg);
// Splits a chunk of output into lines at LF, CR LF and lone CR; `pending`
// keeps an unfinished line (and a CR that may begin a CR LF).
std::vector<std::string> split_chunk(std::string& pending, std::string_view chunk, bool last);

JobOutcome run_job(const std::vector<std::string>& args, const Args& a,
                   bool crawling_first = false);

// ------------------------------------------------------------ names

Json resolve(const std::string& ref);
std::string site_key(const std::string& ref);
// The pick among the crawl list for a reference, and what keeps a crawl
// from being read whole: the run folders' one rule (folders/runs), which
// the MCP server follows too.
using runs::not_whole_words;
using runs::partial_words;
using runs::pick_crawl;

// ------------------------------------------------------------ output

// Width of the terminal for tables: COLUMNS, else the terminal on standard
// output, else 160.
int terminal_width();
// C0 and C1 control characters (and DEL) removed, for text on a terminal.
std::string terminal_safe(std::string_view text);
// The table at a given width (table() asks terminal_width()).
void table_at(const Cols& cols, const Json& rows, std::ostream& out, int width);
// A table written in two passes over its rows, so that none is held: every
// row measured, then the head (the widths fitted to the terminal), then
// every row written.
class TableFit {
 public:
  TableFit(const Cols& cols, int terminal);
  void measure(const Json& row);
  void head(std::ostream& out);
  void write(const Json& row, std::ostream& out) const;

 private:
  std::vector<std::u32string> cells_of(const Json& row) const;
  std::string line(const std::vector<std::u32string>& vals) const;
  const Cols& cols_;
  int terminal_;
  std::vector<std::size_t> width_;
};
using rows::csv_text;
// Standard output as a buffered stream that throws BrokenPipe when the
// reader has gone.
std::ostream& out();
// Standard error for messages (unbuffered, flushed per line).
void err_line(const std::string& line);

// ------------------------------------------------------------ handlers

void cmd_sites(const Args& a);
void cmd_crawl(const Args& a);
void cmd_check(const Args& a);
void cmd_import(const Args& a);
void cmd_publish(const Args& a);
void cmd_read(const Args& a);
void cmd_export(const Args& a);
void cmd_mcp(const Args& a);

// The names of the steps of a crawl job's result ("steps" of crawl_result)
// that failed, in the order the job ran them.
std::vector<std::string> failed_steps(const Json& steps);
// The summary's words for the steps asked for that did not do their work
// (", but the rendering did not run and Lighthouse failed (said above)"),
// or empty when every one did. A source of the crawl entry's
// `sources_failed` whose read failed whole is named as failed too, though a
// kept file gave part of its data.
std::string unfinished_steps(const Json& steps, const Json& sources_failed = Json::array());
// The crawl summary text (two or three lines, no final line break); it
// names the failed steps.
std::string summary(const Json& r, double sec, bool stopped);
// The record `summary` reads, for a finished crawl job: the job's result
// with the crawl's counts from the sites answer.
Json crawl_result(const Json& job_result, const Json& crawl);
// The sites answer's record of the crawl a job made.
Json job_crawl(const Json& job_result);

// The SEO gate on two runs: prints its report; throws Exit(3) when it fails.
// A crawl that did not end whole never passes (one whose rendering gave
// pages up names them): refuse_partial says so and ends the command with
// status 1; so does a baseline that did not
// (refuse_partial_baseline), which could never show a check as new.
void refuse_partial(const Json& crawl);
void refuse_partial_baseline(const Json& baseline);
// Before a crawl its gate would refuse: ends the command with status 1 when
// the crawl job's words ask for a sample or a watch crawl.
void refuse_part_asked(const std::vector<std::string>& words);
void gate(const std::string& crawl_run, const std::string& baseline_run, const Args& a);
struct GateSummary {
  long long urls = 0;
  std::string severity, title;
  long long judged = 0;
  long long not_checkable = 0;  // the pages the check could not judge yet
};
// Check id -> summary, in file order (a later duplicate replaces the values).
using SummaryMap = std::vector<std::pair<std::string, GateSummary>>;
SummaryMap summary_of(const std::filesystem::path& runs, const std::string& run);
// The gate's result record for two summary maps. With `changes` (the
// flag comparison of the two crawls, runs::issue_diff, when it is known) a
// check is new or fixed only where the comparison finds it so: on pages
// both crawls' checks read.
Json gate_result(const std::string& crawl, const std::string& baseline, const SummaryMap& a,
                 const SummaryMap& b, const std::string& fail_on, double max_growth,
                 const Json& changes = nullptr);
std::string gate_text(const Json& result);

struct Selection {
  Json crawl;
  Json rows;
  long long total = 0;
  // How many rows match when rows holds only the first of them (-1: rows
  // holds every matching row).
  long long matching = -1;
  std::string label, label_one;  // what the rows are, for many and for one
  Cols cols;
};
// The rows of a read kind for a crawl's data held whole (the engine host's
// crawl data, or the findings and checks select reads from the crawl's
// database).
Selection select_rows(const std::string& what, const Args& a, const Json& crawl, const Json& data);
// The rows a read subcommand shows, read from the crawl's database: of
// pages, tickets and alert events only the first ones a table shows, with
// the counts of its summary line.
Selection select(const std::string& what, const Args& a);
// The rows of a selection in the command line's format (a table at
// `width` characters with its summary line, CSV or JSON), as the read
// subcommands print them.
void write_listing(const std::string& what, const Selection& s, const Args& a, std::ostream& to,
                   int width);

}  // namespace zelto::cli
