// Engine jobs (a crawl with its checks and tickets, an import, a publish)
// run from the terminal: the engine host in a session of its own, its two
// outputs merged into one pipe and read line by line as they come. Step
// headings, the live progress line and, with --verbose, every URL go to
// standard error; the job's result comes back to the subcommand.
//
// A job that fails with a sentence in its result ends the command with that
// sentence alone; one that fails without shows its last lines and its exit
// status.
//
// On a terminal the progress line is drawn again at every progress line of
// the crawl and, while none comes, once a second, so its clock keeps time
// while the site answers slowly.
//
// Ctrl+C reaches the loop through a signalfd polled beside the pipe, so
// nothing is printed or ended inside a signal handler: during the crawl
// step and the steps after its fetching (rendering, extra requests,
// Lighthouse, Data Sources, Clarity, DataForSEO, the server log) the first
// one asks the crawl to stop safely (SIGTERM to the job's group; the crawl,
// or what the step did so far, is saved, the steps left are not run and
// the checks and tickets still run), any other one kills the group
// (SIGKILL) and ends the command with status 130. A Ctrl+C read once the
// job gave its result (its last line), even one that came with that line
// still unread, stops nothing: the job has ended, and the command ends as
// its result says.
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>

#include "child_process.h"
#include "commands.h"
#include "core/errors.h"
#include "core/text.h"
#include "folders/runs/runs.h"

namespace zelto::cli {

namespace {

constexpr std::size_t TAIL_LINES = 30;
constexpr std::size_t SHOWN_ON_FAILURE = 12;
constexpr long long PROGRESS_EVERY = 50;
// The engine host's exit status for a job that ended early on a stop it
// was asked for; with a result it is a finished job.
constexpr int ENGINE_STOPPED = 3;
// Its exit status for a job that refused its words before it began: the
// command's own wrong usage.
constexpr int ENGINE_USAGE = 2;
constexpr const char* STOPPING =
    // clang-format off
    "Stopping: the current batch finishes and the crawl is saved, then the checks run. Ctrl+C again to abort.";
// clang-format on
constexpr const char* STOPPING_SOURCES =
    "Stopping: the source being read is left for Resume in the Zelto app and the sources read so "
    "far are kept, then the checks run. Ctrl+C again to abort.";
constexpr const char* STOPPING_STEP =
    "Stopping: what this step did so far is kept and the steps left are not run, then the checks "
    "run on what is stored. Ctrl+C again to abort.";
// The crawl job's step that reads the connected sources, which a stop ends
// cleanly as it does the crawl.
constexpr std::string_view SOURCES_STEP = "Data Sources";
constexpr const char* STOPPING_CHECKS =
    "Stopping: the checks end now and nothing of them is stored; what was fetched is kept. "
    "Ctrl+C again to abort.";
// A job's step of its checks, which a stop ends cleanly.
constexpr std::string_view CHECKS_STEP = "Checks";
// The crawl job's steps from the checks on: no later step of the fetch's
// (the checks end on a stop of their own; the AI review, the tickets and
// Jira's update are not stopped cleanly, so a Ctrl+C there aborts).
constexpr std::string_view FINAL_STEPS[] = {"Checks", "AI review", "Tickets", "Updating Jira"};
constexpr const char* ABORTED = "Aborted.";
constexpr const char* NOT_YET = "Not available yet:";

double wall_now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    std::size_t tab = line.find('\t', start);
    fields.push_back(
        line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

long long whole_number(const std::string& text, const std::string& line) {
  std::size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size()) {
    die("the crawl's progress line \"" + line + "\" does not carry whole numbers; update Zelto");
  }
  return value;
}

std::string rjust(const std::string& text, std::size_t width) {
  std::size_t length = code_points(text);
  return length >= width ? text : std::string(width - length, ' ') + text;
}

bool empty_result(const Json& v) {
  if (v.is_null()) return true;
  if (v.is_boolean()) return !v.get<bool>();
  if (v.is_number()) return v.get<double>() == 0;
  if (v.is_string() || v.is_array() || v.is_object()) return v.empty();
  return false;
}

// The sentence a failed job's result gives for its failure ("error"), or "".
std::string failure_sentence(const std::optional<Json>& result) {
  if (!result || !result->is_object()) return "";
  auto it = result->find("error");
  return it != result->end() && it->is_string() ? strip(it->get<std::string>()) : "";
}

// "STEP 2/4 Checks" -> ("2", "4", "Checks").
bool step_line(const std::string& line, std::string& i, std::string& count, std::string& text) {
  if (!line.starts_with("STEP ")) return false;
  std::size_t p = 5, q = p;
  while (q < line.size() && std::isdigit(static_cast<unsigned char>(line[q]))) ++q;
  if (q == p || q >= line.size() || line[q] != '/') return false;
  std::size_t r = q + 1, s = r;
  while (s < line.size() && std::isdigit(static_cast<unsigned char>(line[s]))) ++s;
  if (s == r || s >= line.size() || line[s] != ' ') return false;
  i = line.substr(p, q - p);
  count = line.substr(r, s - r);
  text = line.substr(s + 1);
  return true;
}

// The lines of the crawl's work after its last URL: the links to other
// sites ("@EXT done total"), the language probes ("@STAGE languages …") and
// the save ("@SAVE step …"). True when the line was one; st.work then says
// what runs now (empty once it ended).
bool after_fetching(JobState& st, const std::string& line) {
  if (!st.crawling ||
      !(line.starts_with("@EXT\t") || line.starts_with("@STAGE\t") || line.starts_with("@SAVE\t")))
    return false;
  const std::vector<std::string> f = split_tabs(line);
  if (f[0] == "@EXT" && f.size() >= 3) {
    const long long done = whole_number(f[1], line), total = whole_number(f[2], line);
    st.work = done < total ? "checking the links to other sites: " + n(done) + " of " +
                                 counted(total, "address", "addresses")
                           : "";
    return true;
  }
  if (f[0] == "@STAGE" && f.size() >= 3 && f[1] == "languages") {
    st.work = f[2] == "running" ? "asking pages in other languages (Accept-Language)" : "";
    return true;
  }
  if (f[0] == "@SAVE" && f.size() >= 2) {
    st.work = f[1] == "done" ? "" : "saving the crawl";
    return true;
  }
  return false;
}

// The rendering step's count of its pages ("  rendered 3 of 12 HTML
// pages"), drawn on the progress line as the fetching's counts are.
bool rendering_progress(JobState& st, const std::string& line) {
  static constexpr std::string_view RENDERED = "  rendered ";
  if (!st.later_step.starts_with("Rendering") || !line.starts_with(RENDERED)) return false;
  long long done = 0, of = 0;
  if (std::sscanf(line.c_str() + RENDERED.size(), "%lld of %lld", &done, &of) != 2) return false;
  st.work = "rendering in Chrome: " + n(Json(done)) + " of " + counted(Json(of), "page", "pages");
  return true;
}

// A line saying what a step did not do, as a sentence: a note ("@NOTE kind
// sentence"), a skipped step ("@SKIPPED name why") or a stalled one
// ("@STALL step minutes last-line"); empty for any other line.
std::string not_done_line(const std::string& line) {
  if (!line.starts_with("@NOTE\t") && !line.starts_with("@SKIPPED\t") &&
      !line.starts_with("@STALL\t"))
    return "";
  const std::vector<std::string> f = split_tabs(line);
  auto field = [&](std::size_t i) { return i < f.size() ? strip(f[i]) : std::string(); };
  std::string text;
  if (f[0] == "@NOTE") {
    text = field(2);
  } else if (f[0] == "@SKIPPED") {
    text = field(1) + " was skipped" + (field(2).empty() ? "" : ": " + field(2));
  } else {
    text = "The " + field(1) + " step stalled: nothing came from it for " +
           counted(field(2), "minute", "minutes") + ", so it was ended";
  }
  if (text.empty()) return "";
  if (!text.ends_with(".")) text += ".";
  return terminal_safe(runs::stop_words_outside(text));
}

// A sentence broken at blanks into lines of fewer code points than the
// terminal's width, so none runs past its edge; elsewhere it stays whole.
std::string fitted(const std::string& text, const JobScreen& screen) {
  if (!screen.tty || screen.width < 20) return text;
  const std::size_t room = static_cast<std::size_t>(screen.width - 1);
  std::string out, line;
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t blank = std::min(text.find(' ', from), text.size());
    std::string word = text.substr(from, blank - from);
    if (!line.empty() && code_points(line) + 1 + code_points(word) > room) {
      out += line + "\n";
      line = "  " + word;
    } else {
      line += (line.empty() ? "" : " ") + word;
    }
    from = blank + 1;
  }
  return out + line;
}

std::string clock_text(double dt) {
  long long secs = static_cast<long long>(dt < 0 ? 0 : dt) % 86400;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", secs / 3600, secs / 60 % 60, secs % 60);
  return buf;
}

void progress(JobState& st, JobScreen& screen, const Args& a, double now) {
  std::string text = progress_text(st, a, now);
  if (screen.tty) {
    std::u32string points = to_u32(text);
    std::size_t room = screen.width > 1 ? static_cast<std::size_t>(screen.width - 1) : 0;
    if (points.size() > room) points.resize(room);
    std::size_t drawn = points.size();
    // Blanks over what a longer earlier line left behind.
    if (st.progress && st.drawn > drawn) points.append(st.drawn - drawn, U' ');
    screen.write("\r" + from_u32(points));
    st.drawn = drawn;
    st.progress = true;
  } else if (st.fetched % PROGRESS_EVERY == 0) {
    screen.write(text + "\n");
  }
}

// The bytes of the job's output waiting to be read now (one for its end,
// which a read must see), so that reading them does not wait for more.
std::size_t output_waiting(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) return 0;
  int bytes = 0;
  if (::ioctl(fd, FIONREAD, &bytes) != 0 || bytes <= 0) return 1;
  return static_cast<std::size_t>(bytes);
}

// Milliseconds until the elapsed time `dt` reaches its next whole second.
int ms_to_next_second(double dt) {
  double next = std::floor(dt < 0 ? 0 : dt) + 1;
  return static_cast<int>((next - dt) * 1000) + 1;
}

}  // namespace

void JobScreen::write(const std::string& s) {
  if (!to_stderr) {
    text += s;
    return;
  }
  const char* p = s.data();
  std::size_t left = s.size();
  while (left) {
    ssize_t wrote = ::write(STDERR_FILENO, p, left);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    p += wrote;
    left -= static_cast<std::size_t>(wrote);
  }
}

std::string progress_text(const JobState& st, const Args& a, double now) {
  double dt = now - st.t0;
  long long total = st.fetched + st.queued;
  // The URL limit counts pages, and a crawl fetches other URLs beside them:
  // the total is never below what was fetched, so the share stops at 100%.
  if (a.contains("max") && a["max"].is_number() && a["max"].get<double>() != 0) {
    total = std::max(std::min(total, a["max"].get<long long>()), st.fetched);
  }
  double rate = dt > 0 ? static_cast<double>(st.fetched) / dt : 0.0;
  const std::string fetched = "Crawling: " + n(st.fetched) + " of " +
                              counted(total, "URL", "URLs") + " fetched (" +
                              share(st.fetched, total) + ")";
  if (!st.work.empty()) return fetched + "; now " + st.work + ", " + clock_text(dt);
  return fetched + ", " + n(st.found) + " found, " + n(st.queued) + " in queue, " + fixed(rate, 1) +
         " per second, " + clock_text(dt);
}

void say(JobState& st, JobScreen& screen, const std::string& msg) {
  if (st.progress && screen.tty) {
    screen.write("\n");
    st.progress = false;
    st.drawn = 0;
  }
  screen.write(msg + "\n");
}

std::vector<std::string> split_chunk(std::string& pending, std::string_view chunk, bool last) {
  std::vector<std::string> lines;
  pending.append(chunk);
  std::size_t start = 0;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    char c = pending[i];
    if (c != '\n' && c != '\r') continue;
    if (c == '\r' && i + 1 == pending.size() && !last) break;  // may be the start of CR LF
    lines.push_back(pending.substr(start, i - start));
    if (c == '\r' && i + 1 < pending.size() && pending[i + 1] == '\n') ++i;
    start = i + 1;
  }
  pending.erase(0, start);
  if (last && !pending.empty()) {
    if (pending.back() == '\r') pending.pop_back();
    lines.push_back(pending);
    pending.clear();
  }
  for (std::string& line : lines) line = repair_utf8(line);
  return lines;
}

void take_line(JobState& st, JobScreen& screen, const Args& a, std::string line, double now) {
  while (!line.empty() && line.back() == '\n') line.pop_back();
  st.tail.push_back(line);
  if (st.tail.size() > TAIL_LINES) st.tail.erase(st.tail.begin());
  const bool verbose = a.value("verbose", false);
  std::string i, count, text;
  if (line.starts_with("RESULT ")) {
    try {
      st.result = loads(std::string_view(line).substr(7));
    } catch (const Error&) {
      die("the job's result line is not JSON; run it again with --verbose to see what the engine "
          "said");
    }
  } else if (line.starts_with("@Q\t")) {
    std::vector<std::string> f = split_tabs(line);
    if (f.size() < 4) die("the crawl's progress line \"" + line + "\" has too few fields");
    st.fetched = whole_number(f[1], line);
    st.queued = whole_number(f[2], line);
    st.found = whole_number(f[3], line);
    progress(st, screen, a, now);
  } else if (after_fetching(st, line)) {
    // Elsewhere than a terminal the progress is written at counts only.
    if (verbose)
      say(st, screen, line);
    else if (screen.tty)
      progress(st, screen, a, now);
  } else if (rendering_progress(st, line)) {
    if (verbose)
      say(st, screen, line);
    else if (screen.tty)
      progress(st, screen, a, now);
  } else if (line.starts_with("@URL\t")) {
    if (!verbose) return;
    std::vector<std::string> f = split_tabs(line);
    if (f.size() < 7) die("the crawl's URL line \"" + line + "\" has too few fields");
    say(st, screen, rjust(f[1], 5) + "  " + rjust(f[3], 6) + " ms  " + f[6]);
  } else if (line.starts_with("@RUN ")) {
    // The run's name reaches the subcommand through the result.
  } else if (std::string said = not_done_line(line); !said.empty()) {
    if (std::find(st.not_done.begin(), st.not_done.end(), said) == st.not_done.end()) {
      st.not_done.push_back(said);
      say(st, screen, fitted(said, screen));
    }
  } else if (step_line(line, i, count, text)) {
    st.crawling = st.crawling_first && i == "1";
    st.reading_sources = st.crawling_first && text == SOURCES_STEP;
    const bool final_step =
        std::find(std::begin(FINAL_STEPS), std::end(FINAL_STEPS), text) != std::end(FINAL_STEPS);
    st.later_step = st.crawling_first && i != "1" && !final_step ? text : "";
    st.in_checks = text == CHECKS_STEP;
    st.work.clear();
    say(st, screen, "Step " + i + " of " + count + ": " + text);
  } else if (verbose) {
    say(st, screen, line);
  }
}

namespace {

// SIGINT blocked and read from a signalfd for the life of one job; the
// default action and an unblocked mask come back when it fails. Once the
// job ended, a Ctrl+C stops nothing: it is ignored while the command says
// what the job did (ended()).
class InterruptReader {
 public:
  InterruptReader() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
    fd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd_ < 0) {
      restore();
      throw Error("Ctrl+C cannot be watched for this job (no signalfd); the job was not started.");
    }
  }
  ~InterruptReader() { restore(); }
  int fd() const { return fd_; }
  // True when a Ctrl+C was read.
  bool take() {
    signalfd_siginfo info{};
    return ::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info);
  }
  // The job ended: a Ctrl+C from now on, or one read too late to stop it,
  // is ignored for the rest of the command.
  void ended() {
    std::signal(SIGINT, SIG_IGN);
    ignored_ = true;
    restore();
  }
  void restore() {
    if (fd_ >= 0) {
      while (take()) {
      }
      ::close(fd_);
      fd_ = -1;
    }
    if (!ignored_) std::signal(SIGINT, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  }

 private:
  int fd_ = -1;
  bool ignored_ = false;
  sigset_t old_{};
};

}  // namespace

JobOutcome run_job(const std::vector<std::string>& args, const Args& a, bool crawling_first) {
  JobState st;
  st.crawling_first = crawling_first;
  st.crawling = crawling_first;
  JobScreen screen;
  screen.to_stderr = true;
  screen.tty = stderr_is_tty();
  InterruptReader interrupts;
  Child child = spawn_engine(args, true);
  st.t0 = wall_now();
  std::string pending;
  pollfd fds[2] = {{child.out, POLLIN, 0}, {interrupts.fd(), POLLIN, 0}};
  char buf[1 << 16];
  bool open = true;
  // Reads one chunk of the job's lines: the bytes read, 0 once they ended
  // (`open` is then false).
  auto take_output = [&]() -> std::size_t {
    ssize_t got = ::read(child.out, buf, sizeof buf);
    if (got < 0 && errno == EINTR) return 1;
    const bool last = got <= 0;
    screen.width = terminal_width();
    for (std::string& line : split_chunk(
             pending, std::string_view(buf, last ? 0 : static_cast<std::size_t>(got)), last)) {
      take_line(st, screen, a, std::move(line), wall_now());
    }
    open = !last;
    return last ? 0 : static_cast<std::size_t>(got);
  };
  while (open) {
    const bool ticking = screen.tty && st.progress;
    int ready = ::poll(fds, 2, ticking ? ms_to_next_second(wall_now() - st.t0) : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) {
      // No line came within the second: the clock of the progress line moves on.
      progress(st, screen, a, wall_now());
      continue;
    }
    if (fds[1].revents & POLLIN) {
      // What the job wrote before the Ctrl+C is read first: a job whose
      // result came has ended, and that result, not the instant of the
      // Ctrl+C, decides how the command ends.
      for (std::size_t left = output_waiting(child.out); open && !st.result && left > 0;)
        left -= std::min(left, take_output());
      while (interrupts.take()) {
        if (st.result) continue;
        if ((st.crawling || !st.later_step.empty() || st.in_checks) && !st.stopping) {
          st.stopping = true;
          ::kill(-child.pid, SIGTERM);
          say(st, screen,
              st.reading_sources ? STOPPING_SOURCES
              : st.crawling      ? STOPPING
              : st.in_checks     ? STOPPING_CHECKS
                                 : STOPPING_STEP);
          continue;
        }
        ::kill(-child.pid, SIGKILL);
        say(st, screen, ABORTED);
        ::close(child.out);
        wait_status(child.pid);
        throw Exit{EXIT_ABORTED, ""};
      }
      // The lines may have been read above: the next poll says what is left.
      continue;
    }
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    take_output();
  }
  ::close(child.out);
  int status = wait_status(child.pid);
  interrupts.ended();
  if (st.progress && screen.tty) screen.write("\n");
  const std::string kind = args.empty() ? "job" : args.front();
  bool has_result = st.result && !empty_result(*st.result);
  bool stopped_well = status == ENGINE_STOPPED && st.stopping && has_result;
  if ((status != 0 && !stopped_well) || !has_result) {
    // A job that says why it failed is told by that sentence alone; its
    // own lines are the engine's, not the user's.
    if (std::string why = failure_sentence(st.result); !why.empty())
      die(why, status == ENGINE_USAGE ? EXIT_USAGE : 1);
    std::size_t from = st.tail.size() > SHOWN_ON_FAILURE ? st.tail.size() - SHOWN_ON_FAILURE : 0;
    std::string shown;
    for (std::size_t k = from; k < st.tail.size(); ++k)
      shown += (k > from ? "\n" : "") + st.tail[k];
    screen.write(shown + "\n");
    for (const std::string& line : st.tail) {
      if (line.starts_with(NOT_YET)) die(line);
    }
    die("the " + kind + " stopped (exit code " + std::to_string(status) + ")");
  }
  return {*st.result, wall_now() - st.t0, st.stopping};
}

}  // namespace zelto::cli
