// The audit: every check group run over one stored crawl, the results
// stored as findings and check runs, checks_summary.json and a console
// report, with live progress in checks_progress.json and "@CHK" lines.
//
//   bridge -m zelto_checks <run folder> [--list FILE] [--only-ai]
//
// Groups are libchecks.<name>.so files in the folder that holds this
// module's own file (found with dladdr), loaded in GROUPS order; a group
// whose file is missing is skipped without a word.
//
// Choices where the callers' descriptions leave room:
//  - A value in a group's result that is no outcome cannot occur: outcomes
//    are typed.
//  - A result for a check the group's EXPECT does not name is left out and
//    said on standard error (RunResult::unlisted), never dropped unsaid.
//  - The group of a check (checks_run.grp, the check tree) is the GROUPS
//    name of the module whose EXPECT names the check.
//  - The final progress record carries `ck` (check id -> [findings,
//    state]) besides `flags` and `ran`.
//  - Stop (SIGTERM) in a full audit: the checks end at the next page or
//    group boundary, nothing of this audit is stored (earlier findings
//    stay), temporary files are removed, and the process then ends by
//    SIGTERM as the default action would. So a stop of a crawl job while
//    its checks run ends them cleanly.
//  - AI review: the review runs the AI groups that are installed and
//    records `by` from a fresh reader (its model, else its embedding
//    model). A stop during a review sets the reader's STOP.asked, which
//    ends the model call in flight; the review is recorded ("stopped") and
//    the groups store what was read.
//  - The site stage resolves each check under its own guard: a check whose
//    done() or Later throws is not checkable (0 judged, 1 not checkable),
//    its basis followed by " (this check failed: <message>)", and the
//    failure is written to standard error; the other checks go on.
//  - checks_summary.json is written to a temporary file and renamed, so a
//    reader never sees half of it.
//  - The checklist workbook is checks/checklist.xlsx beside this module.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audit/base/checks_base.h"
#include "audit/base/streamed.h"
#include "core/errors.h"
#include "core/json.h"

namespace zelto::checks {

extern const std::vector<std::string> GROUPS;
extern const std::vector<std::string> AI_GROUPS;
extern const std::set<std::string> TOOL_DEFAULT;
extern const std::string TOOL_NOTE;
extern const std::map<std::string, std::string> LIST_ID;
// Page pass progress every this many pages.
inline constexpr std::size_t kReportEvery = 50;

// The folder of this module's file (the engine's app folder).
std::filesystem::path module_folder();

// A loaded group: its GROUPS name and its record.
struct GroupEntry {
  std::string name;
  const Group* group = nullptr;
};

// The groups present in folder, in GROUPS order. A file that is missing is
// skipped; a file that cannot be loaded (a library it needs is missing, no
// entry) throws Error naming the file.
std::vector<GroupEntry> groups(const std::filesystem::path& folder = module_folder());

// The union EXPECT of the loaded groups ("D12" with the empty phrase last
// if no group named it, always with the empty phrase).
Table union_expect(const std::vector<GroupEntry>& entries);

// report(force, fields): merges fields into the progress record.
using Report = std::function<void(bool force, const Json& fields)>;

// Asked between groups and pages; true ends the run with Stopped.
using StopTest = std::function<bool()>;

class Stopped : public Error {
 public:
  using Error::Error;
};

// The sentence of an audit of `run` stopped `who` ("by the user"): that
// the previous audit's findings are kept, or, when the run had none, that
// the crawl has no findings yet.
std::string stopped_sentence(const std::filesystem::path& run, const std::string& who);

struct RunResult {
  std::vector<std::pair<std::string, Final>> results;
  std::map<std::string, std::string> severities;
  std::map<std::string, std::string> group_of;  // check id -> GROUPS name
  // (GROUPS name, check id) of each result a group returned for a check its
  // EXPECT does not name: left out, and said on standard error.
  std::vector<std::pair<std::string, std::string>> unlisted;
};

struct RunOptions {
  std::vector<std::string> only;  // group names; empty: every loaded group
  Report report;                  // empty: no reporting
  std::filesystem::path folder = module_folder();
  StopTest stop;  // empty: never stops
  // Given the check ids in the order the groups stored them, with their
  // groups and severities, the order the site stage resolves them in (ids
  // it leaves out follow in their own order); empty: their own order.
  std::function<std::vector<std::string>(const std::vector<std::string>& ids,
                                         const RunResult& prepared)>
      order;
  // Takes each check's final outcome as soon as it is resolved, so a caller
  // stores its findings and lets them go before the next check is resolved;
  // results then stays empty. Empty: results holds every outcome.
  std::function<void(const std::string& id, Final outcome)> sink;
  // With sink: takes instead the outcome of a page check whose findings
  // can be written straight from the check (see stream_findings), in the
  // same place of the order.
  std::function<void(const std::string& id, StreamedFindings findings)> stream;
};

RunResult run_checks(Crawl& crawl, const RunOptions& options = {});

// The progress reporter of one audit run (checks_progress.json + "@CHK").
class Progress {
 public:
  Progress(std::filesystem::path run, Json tree, std::function<double()> clock = {});
  void operator()(bool force, const Json& fields);
  const Json& record() const { return record_; }
  int written() const { return written_; }

 private:
  std::filesystem::path file_;
  Json tree_;
  Json record_;
  double last_ = 0;
  int written_ = 0;
  std::function<double()> clock_;
};

// The check switches stored in the crawl database of run.
struct Switches {
  std::set<std::string> off;
  std::vector<std::pair<std::string, std::string>> level;  // id -> "fail"/"review"
};
Switches switches(const std::filesystem::path& run);

// Category names of older settings to their current names.
std::string current_category(const std::string& name);

// The names an audit leaves out for the switched-off names of s: each under
// its current category name, and beside each check turned off the ids that
// fold into it, whose outcomes would otherwise bring it back.
std::set<std::string> left_out(const Switches& s);

// Counts checks by library category and group.
Json check_tree(const std::vector<std::pair<std::string, std::string>>& check_groups,
                const std::set<std::string>& skip, const std::set<std::string>& off);

// Definitions.
using Row = Json;  // an object of text fields
using Definitions = std::vector<std::pair<std::string, std::vector<Row>>>;
Definitions load_definitions(const std::filesystem::path& list);
Json new_definitions(const std::filesystem::path& folder = module_folder());
Json overrides(const std::filesystem::path& folder = module_folder());
std::pair<std::optional<Row>, int> pick_checks(
    const Definitions& defs, const std::string& cid, const Table& expect,
    const std::filesystem::path& folder = module_folder());
std::pair<std::optional<Row>, int> pick(const Definitions& defs, const std::string& cid,
                                        const Table& expect,
                                        const std::filesystem::path& folder = module_folder());
std::string severity_of(const std::string& accept);
Row advisory(const std::string& cid, const Row& d,
             const std::filesystem::path& folder = module_folder());

// The audit's main run over one run folder.
struct MainOptions {
  std::filesystem::path run;
  std::filesystem::path list;
  bool only_ai = false;
  std::filesystem::path folder = module_folder();
  StopTest stop;
};
void main_run(const MainOptions& options);

// The checklist workbook (checks/checklist.xlsx beside this module), the
// shipped definitions file (checks.json beside it), and the default list:
// ZELTO_CHECKS when set and not empty, else SHIPPED when it exists, else
// XLSX.
std::filesystem::path checklist_workbook();
std::filesystem::path shipped_list();
std::filesystem::path default_list();

// Writes the definitions of every implemented check (the keys of EXPECT) to
// out as a definitions file, and prints one line saying how many.
void export_definitions(const std::filesystem::path& list, const std::filesystem::path& out,
                        const std::vector<std::string>& fields,
                        const std::filesystem::path& folder = module_folder());

// Writes the page's list of the checks this engine has (window.ZELTO_ENGINE_CHECKS):
// the primaries the crawl counts of the ids the check groups in folder name,
// and apart from them the checks whose flags are the AI reader's guesses
// (window.ZELTO_ENGINE_GUESSES).
void write_engine_checks(const std::filesystem::path& out,
                         const std::filesystem::path& folder = module_folder());

}  // namespace zelto::checks

extern "C" int zelto_main(int argc, char** argv);
