// `zelto sites`: every site with crawls on this computer, a heading and a
// table of its crawls each (kind, date, pages of URLs, flags, tickets,
// grade), or the engine host's list as JSON.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "commands.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/numbers.h"
#include "core/site.h"
#include "folders/paths/paths.h"

namespace zelto::cli {

namespace {

const Cols SITE_COLS = {{"run", "Crawl", 0},          {"kind", "Kind", 0},
                        {"fetched_on", "Fetched", 0}, {"pages", "HTML pages (200) of URLs", 1},
                        {"findings", "Flags", 1},     {"tix", "Open tickets of all", 1},
                        {"verdict", "Grade", 0}};

constexpr const char* EMPTY = "No crawls on this machine yet: zelto crawl https://example.com/";

const Json& need(const Json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end()) {
    die(std::string("a crawl in the engine's list of sites has no \"") + key + "\"; update Zelto");
  }
  return *it;
}

std::string verdict(const Json& c) {
  const Json& grade = need(c, "grade");
  if (!grade.is_null() && !grade.empty()) {
    std::string joined;
    for (const Json& g : grade) joined += (joined.empty() ? "" : "; ") + n(g);
    return joined;
  }
  if (need(c, "kind") == "import") return "not graded";
  // A crawl that stopped early (the disk guard, a block) is no complete
  // crawl, whatever share of the fetched pages answered.
  if (c.value("stopped", false)) {
    std::string why = runs::stop_words_outside(c.value("stopped_why", std::string()));
    const std::string in = why.empty() ? std::string() : " (" + terminal_safe(why) + ")";
    // A stop in a step after the fetching left no URL to fetch: Resume
    // goes on at that step.
    const Json stage = c.value("stopped_stage", Json(nullptr));
    if (stage.is_string() && !stage.get<std::string>().empty())
      return "stopped in its " + terminal_safe(runs::stage_words(stage.get<std::string>())) +
             " step" + in;
    // A stop in the checks once every URL was fetched (the command killed
    // during them) left no URL either: Resume runs the checks.
    if (const Json cut = runs::partial_of(c);
        cut.is_object() && cut.value("pages", std::string()) == "fetched")
      return "stopped in its checks step" + in + ", every URL fetched";
    // One next step: where the stop's own words name Resume, that is it.
    std::int64_t left = c.value("left", std::int64_t{0});
    const bool resumes = why.find("Resume ") != std::string::npos;
    return "stopped early" + in + ", " + n(Json(left)) + " URL" + (left == 1 ? "" : "s") +
           " left unfetched" + (resumes ? "" : ": crawl again to finish");
  }
  // Any other way a crawl fell short is said before a completeness.
  if (!runs::ran_to_end(c)) return terminal_safe(partial_words(c));
  // Pages Chrome gave up on were judged on their raw HTML: no completeness
  // figure stands for them.
  if (const std::string gave = runs::rendering_gave_up_words(c); !gave.empty())
    return terminal_safe(gave);
  const Json& completeness = need(c, "completeness");
  // A step that gave up on part of its work otherwise (a field data read,
  // an outside source whose read failed) is said beside the figure, by
  // name: it counts the pages, not what the checks of that step could
  // judge (the report, the diagnosis and the MCP server say each whole).
  std::string gave = runs::field_data_words(c);
  // A rendering skipped or ended as stuck judged the pages it left on their
  // raw HTML, which the ledger's figure does not tell.
  if (const std::string left = runs::rendering_left_words(c); !left.empty())
    gave += (gave.empty() ? "" : "; it also ") + left;
  if (const std::string names = runs::sources_failed_names(c); !names.empty())
    gave += (gave.empty() ? "" : "; it also ") + names;
  const std::string beside = gave.empty() ? "" : "; but this crawl " + terminal_safe(gave);
  if (completeness.is_null()) return "ledger, completeness n/a" + beside;
  return "ledger, completeness " + fixed(completeness.get<double>() * 100, 2) + "%" + beside;
}

// Whether an install holds the staging folder now (it locks it while it
// runs).
bool installing_into(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

// The staging folders of share file installs in the runs folder: one an
// install still runs in, or one a killed install left, with what it holds.
std::vector<std::string> staging_lines(const std::filesystem::path& runs) {
  std::vector<std::string> lines;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(runs, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (!it->path().filename().string().starts_with(paths::INCOMING_PREFIX) ||
        !it->is_directory(e2) || it->is_symlink(e2))
      continue;
    const std::string held = megabytes(folder_bytes(it->path())) + " MB";
    const std::string where = terminal_safe(it->path().string());
    lines.push_back(
        installing_into(it->path())
            ? "A Zelto file is being installed: " + held + " unpacked so far in " + where + "."
            : "An install of a Zelto file did not finish and left " + held + " in " + where +
                  ": it is removed when the next Zelto file is installed, or delete "
                  "that folder yourself.");
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace

void cmd_sites(const Args& a) {
  Json sites;
  try {
    sites = loads(bridge({"sites"}));
  } catch (const Error&) {
    die("the engine's list of sites is not JSON; run the command again");
  }
  if (a.value("json", false)) {
    out() << dumps(sites, {.indent = 1}) << '\n';
    return;
  }
  const std::vector<std::string> staging = staging_lines(runs_dir());
  if (sites.is_null() || sites.empty()) {
    out() << EMPTY << '\n';
    for (const auto& line : staging) out() << line << '\n';
    return;
  }
  if (!sites.is_array()) die("the engine's list of sites is not a list");
  for (const Json& site : sites) {
    if (!site.is_object() || !site.contains("host") || !site.contains("crawls") ||
        !site["crawls"].is_array()) {
      die("a site in the engine's list has no host or no crawls; update Zelto");
    }
    const Json& crawls = site["crawls"];
    out() << "\n"
          << terminal_safe(address_of(n(site["host"]))) << ", " << crawls.size() << " crawl"
          << (crawls.size() == 1 ? "" : "s") << '\n';
    Json rows = Json::array();
    std::vector<std::string> damaged;
    for (const Json& c : crawls) {
      Json row = c;
      if (c.value("state", std::string()) == "damaged") {
        row["pages"] = "damaged";
        row["verdict"] = "";
        row["tix"] = "";
        damaged.push_back(c.value("damaged", std::string()));
        rows.push_back(std::move(row));
        continue;
      }
      row["pages"] = n(need(c, "html200")) + " of " + n(need(c, "urls"));
      // A crawl that runs, or whose job ended without its end (an abort, a
      // kill), is no ordinary crawl: its kind says so.
      const std::string state = c.value("state", std::string());
      if (state == "interrupted" || state == "running")
        row["kind"] = n(c.value("kind", Json(nullptr))) + ", " + state;
      // A crawl whose checks never ended has no flags to count, not none.
      if (c.value("checks_ran", true) == false && c.value("kind", std::string()) != "import")
        row["findings"] = "not run";
      const Json& tickets = need(c, "tickets");
      row["tix"] = tickets.is_null() ? std::string() : n(need(c, "open")) + " of " + n(tickets);
      row["verdict"] = verdict(c);
      rows.push_back(std::move(row));
    }
    table(SITE_COLS, rows, out());
    for (const auto& sentence : damaged) out() << terminal_safe(sentence) << '\n';
  }
  if (!staging.empty()) out() << '\n';
  for (const auto& line : staging) out() << line << '\n';
}

}  // namespace zelto::cli
