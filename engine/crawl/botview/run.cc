// The bot view run: the crawl's settings and page sample, robots.txt read
// anew, every sampled page asked as the visitor and each agent, the
// differing answers asked twice more, every cell judged, bot_view.json
// written and the summary printed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "botview.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/numbers.h"
#include "core/regex.h"
#include "core/text.h"
#include "crawl/robots/robots.h"

namespace zelto::botview {

namespace {

namespace fs = std::filesystem;

constexpr double FEWER_WORDS = 0.2;  // an answer with fewer than this share of words differs
// Added to the first try this makes three, so two equal labels can outvote one.
constexpr int REPEATS = 2;

using Try = std::pair<int, std::int64_t>;

// tries holds (status, words) in the order asked; the other fields stay empty until judge() runs.
struct Cell {
  std::vector<Try> tries;
  std::string label;
  int status = 0;
  std::int64_t words = 0;
  std::string agree;
};

// cells must have exactly one entry for each of AGENTS, because later loops index both with the
// same number.
struct Page {
  std::string url;
  std::int64_t inlinks = 0;
  Try visitor;
  std::vector<Cell> cells;  // in AGENTS order
};

bool live() {
  const char* v = std::getenv("ZELTO_LIVE");
  return v && std::string_view(v) == "1";
}

// The flush hands each line over at once even when stdout is a pipe, where output would otherwise
// be held back in blocks.
void print_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Keeps scheme, host and any port and drops the path, so "/robots.txt" can be appended directly.
std::string site_root(const std::string& start) {
  static const Regex ROOT("^https?://[^/]+");
  auto m = ROOT.match(start);
  if (!m) {
    throw Error("The crawl's start address \"" + start +
                "\" is not an http or https address, so the AI bot view cannot read its site; "
                "crawl the site again from its home page.");
  }
  return m->group();
}

// The comparison is strict: against a reference of 100 words, 19 is fewer and 20 is not. A
// reference of 0 never makes it true.
bool fewer_words(std::int64_t words, std::int64_t reference) {
  return static_cast<double>(words) < FEWER_WORDS * static_cast<double>(reference);
}

// The reference is the largest word count among the visitor's answer and every 200 answer of any
// agent, so it can exceed what the visitor saw. With 500 words for the visitor and 1000 for one
// agent, the bar is 200, and an agent with 150 words becomes "Different page". The second pass,
// which compares with the visitor alone, had a bar of 100 and did not ask that agent again, so its
// agreement reads "1 of 1".
void judge(Page& p) {
  std::int64_t reference = p.visitor.second;
  for (const auto& c : p.cells) {
    for (const auto& [status, words] : c.tries) {
      if (status == 200) reference = std::max(reference, words);
    }
  }
  for (auto& c : p.cells) {
    std::vector<std::string> labels;
    for (const auto& [status, words] : c.tries) {
      bool differs = status == 200 && reference != 0 && fewer_words(words, reference);
      labels.push_back(differs ? "Different page" : label_of(status));
    }
    // The most frequent label wins. Because only a strictly larger count replaces the best, a tie
    // goes to the label seen first: three different labels give the first one and "1 of 3".
    std::size_t best = 0, best_count = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      std::size_t n = static_cast<std::size_t>(std::count(labels.begin(), labels.end(), labels[i]));
      if (n > best_count) {
        best = i;
        best_count = n;
      }
    }
    c.label = labels[best];
    // Status and words come from the latest try that carries the winning label, so they always fit
    // the label shown. The index is unsigned, hence the decrement inside the condition.
    for (std::size_t i = labels.size(); i-- > 0;) {
      if (labels[i] == c.label) {
        c.status = c.tries[i].first;
        c.words = c.tries[i].second;
        break;
      }
    }
    c.agree = std::to_string(best_count) + " of " + std::to_string(c.tries.size());
  }
}

// A path ending in a slash has an empty filename even after normalizing, so "runs/abc/" steps up
// to "runs/abc" and yields "abc".
std::string crawl_id_of(const fs::path& run) {
  fs::path p = fs::absolute(run).lexically_normal();
  if (!p.has_filename()) p = p.parent_path();
  return p.filename().string();
}

// Null tells "robots.txt could not be read" apart from a real count of 0.
Json nullable(const std::optional<std::int64_t>& v) {
  return v ? Json(*v) : Json(nullptr);
}

}  // namespace

// Drops one zero directly after a space, so "December 06, 2026, 08:05 AM" becomes "December 6,
// 2026, 8:05 AM"; the minutes follow a colon and keep theirs.
std::string time_text(double unix_seconds) {
  std::string t = format_local(unix_seconds, "%A, %B %d, %Y, %I:%M %p %Z");
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == ' ' && i + 1 < t.size() && t[i + 1] == '0') {
      out += ' ';
      ++i;
    } else {
      out += t[i];
    }
  }
  return out;
}

Json main(const fs::path& run, std::size_t n, double rps, const RunHooks& hooks) {
  const double began = now();
  const bool show = live();
  std::map<std::string, std::string> settings;
  std::vector<std::pair<std::string, std::int64_t>> sample;
  std::vector<std::string> html;
  {
    // The block closes the database before the first request, so it is not held open through a
    // long paced run. It is opened read-only and must already exist.
    sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
    for (const auto& r : db.query("SELECT key, value FROM settings")) {
      settings[r[0].as_text()] = r[1].is_null() ? "" : r[1].as_text();
    }
    std::optional<std::string> start;
    if (settings.count("start")) start = settings.at("start");
    std::tie(sample, html) = sample_pages(db, start, n);
  }
  if (!settings.count("start")) {
    throw Error(
        "The crawl keeps no start address, so the AI bot view cannot read its site; crawl "
        "the site again.");
  }
  const std::string start = settings.at("start");
  Polite fetcher(rps);
  // The hook has to run before any request, so that a replaced clock or sleep governs the whole
  // run.
  if (hooks.on_fetcher) hooks.on_fetcher(fetcher);
  const std::string robots_url = site_root(start) + "/robots.txt";

  int robots_status = 0;
  std::optional<robots::Robots> rules;
  try {
    robots::Fetched f = robots::fetch(robots_url, VISITOR_UA, {.client = &fetcher.client()});
    // This fetch uses the client directly and bypasses Polite::get, so its time is recorded by
    // hand. Setting last after the answer makes the first page request wait a full gap from that
    // moment, and the entry in starts counts the fetch as a request.
    fetcher.last = fetcher.clock();
    fetcher.starts.push_back(fetcher.last);
    // The status arrives as text; anything but plain digits is reported as 0 instead of reaching
    // std::stoi, which would throw and discard the rules as well.
    bool digits = !f.status.empty() && std::all_of(f.status.begin(), f.status.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; });
    robots_status = digits ? std::stoi(f.status) : 0;
    rules = std::move(f.rules);
  } catch (const std::exception&) {
    robots_status = 0;
    rules.reset();
  }
  const std::string read_on = time_text(now());
  // Counts the pages of html, not of the sample, that the rules open to this token; without rules
  // there is no count at all.
  auto allowed = [&](const std::string& token) -> std::optional<std::int64_t> {
    if (!rules) return std::nullopt;
    std::string ua = lower(token);
    std::int64_t k = 0;
    for (const auto& u : html) {
      try {
        if (rules->allowed(u, ua)) ++k;
      } catch (const Error&) {
        // an address the matcher cannot split is not counted as allowed
      }
    }
    return k;
  };

  std::vector<Page> pages;
  std::size_t done = 0;
  // The extra one is the visitor: 20 pages and 8 agents make 180. Repeats are neither counted here
  // nor reported as progress.
  const std::size_t total = sample.size() * (AGENTS.size() + 1);
  auto progress = [&](const std::string& url, const std::string& who, const Try& t) {
    ++done;
    if (!show) return;
    print_line("@BOT\t" + std::to_string(done) + "\t" + std::to_string(total) + "\t" + url + "\t" +
               who + "\t" + std::to_string(t.first) + "\t" + label_of(t.first) + "\t" +
               std::to_string(t.second));
  };
  for (const auto& [url, inlinks] : sample) {
    Page p{url, inlinks, {}, {}};
    p.visitor = fetcher.get(url, VISITOR_UA);
    progress(url, "visitor", p.visitor);
    for (const auto& a : AGENTS) {
      Try t = fetcher.get(url, a.user_agent);
      progress(url, a.token, t);
      p.cells.push_back(Cell{{t}});
    }
    pages.push_back(std::move(p));
  }
  // Repeats wait until the whole first pass is over. An agent is asked again when its status
  // differs from the visitor's, or when both got 200 and its words fall under the share: against
  // 500 words, 99 is repeated and 100 is not. If both were refused with the same status, nothing
  // is repeated.
  for (auto& p : pages) {
    for (std::size_t i = 0; i < AGENTS.size(); ++i) {
      const Try first = p.cells[i].tries.front();
      bool again = first.first != p.visitor.first || (first.first == 200 && p.visitor.second != 0 &&
                                                      fewer_words(first.second, p.visitor.second));
      if (!again) continue;
      for (int k = 0; k < REPEATS; ++k)
        p.cells[i].tries.push_back(fetcher.get(p.url, AGENTS[i].user_agent));
    }
  }
  for (auto& p : pages) judge(p);

  Json agents = Json::array();
  Json summary_agents = Json::object();
  const auto of = static_cast<std::int64_t>(html.size());
  for (std::size_t i = 0; i < AGENTS.size(); ++i) {
    Json labels = Json::object();
    for (const auto& p : pages) {
      const std::string& l = p.cells[i].label;
      // The right side of an assignment is evaluated first, so contains() looks before labels[l]
      // creates the key.
      labels[l] = labels.contains(l) ? labels[l].get<std::int64_t>() + 1 : 1;
    }
    std::int64_t gets = labels.contains("Full page") ? labels["Full page"].get<std::int64_t>() : 0;
    auto ok = allowed(AGENTS[i].token);
    agents.push_back(Json{{"name", AGENTS[i].token},
                          {"assistant", AGENTS[i].assistant},
                          {"role", AGENTS[i].role},
                          {"user_agent", AGENTS[i].user_agent},
                          {"robots_allowed", nullable(ok)},
                          {"robots_of", of},
                          {"gets_page", gets},
                          {"sampled", static_cast<std::int64_t>(pages.size())},
                          {"labels", labels}});
    summary_agents[AGENTS[i].token] = "page on " + std::to_string(gets) + " of " +
                                      std::to_string(pages.size()) + ", robots allows " +
                                      (ok ? std::to_string(*ok) : std::string("None")) + " of " +
                                      std::to_string(of);
  }
  Json only = Json::array();
  for (const auto& r : ROBOTS_ONLY) {
    only.push_back(Json{{"name", r.token},
                        {"what", r.what},
                        {"robots_allowed", nullable(allowed(r.token))},
                        {"robots_of", of}});
  }
  Json page_list = Json::array();
  for (const auto& p : pages) {
    Json cells = Json::object();
    for (std::size_t i = 0; i < AGENTS.size(); ++i) {
      const Cell& c = p.cells[i];
      Json tries = Json::array();
      for (const auto& [s, w] : c.tries) tries.push_back(Json::array({s, w}));
      cells[AGENTS[i].token] = Json{{"tries", tries},
                                    {"label", c.label},
                                    {"status", c.status},
                                    {"words", c.words},
                                    {"agree", c.agree}};
    }
    page_list.push_back(
        Json{{"url", p.url},
             {"inlinks", p.inlinks},
             {"visitor", {{"status", p.visitor.first}, {"words", p.visitor.second}}},
             {"cells", cells}});
  }
  // Stays null with fewer than two recorded starts. The smallest gap is found on unrounded values
  // and rounded once at the end.
  Json fastest = nullptr;
  for (std::size_t i = 1; i < fetcher.starts.size(); ++i) {
    double g = fetcher.starts[i] - fetcher.starts[i - 1];
    if (fastest.is_null() || g < fastest.get<double>()) fastest = g;
  }
  if (!fastest.is_null()) fastest = round_half_even(fastest.get<double>(), 3);
  Json simulation = Json::object();
  for (const auto& [k, v] : SIMULATION) simulation[k] = v;
  const std::string checked_on = time_text(now());
  const auto requests = static_cast<std::int64_t>(fetcher.starts.size());
  const double seconds = round_half_even(now() - began, 1);
  Json doc = {
      {"crawl_id", crawl_id_of(run)},
      {"site", start},
      {"checked_on", checked_on},
      {"robots_txt", {{"url", robots_url}, {"status", robots_status}, {"read_on", read_on}}},
      {"how", HOW},
      {"simulation_header", simulation},
      {"agents", agents},
      {"robots_only", only},
      {"pages", page_list},
      {"requests", requests},
      {"seconds", seconds},
      {"fastest_gap_seconds", fastest}};
  // The document is put in place before the summary is printed, so a failed write that throws
  // leaves no summary claiming success.
  write_atomic(run / "bot_view.json", dumps(doc, {.indent = 1}));
  Json summary = {{"checked_on", checked_on},
                  {"requests", requests},
                  {"seconds", seconds},
                  {"fastest_gap_seconds", fastest},
                  {"agents", summary_agents}};
  std::string text = dumps(summary, {.indent = 1}) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return doc;
}

}  // namespace zelto::botview
