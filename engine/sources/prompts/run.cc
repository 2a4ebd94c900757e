// The prompt run over one crawl: the chosen prompts checked, the keys read,
// the pages chosen, one job per prompt and page on a pool of workers fed a
// few pages at a time, the answers written in one rename, the summary.
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "core/clock.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/http.h"
#include "core/numbers.h"
#include "core/regex.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "folders/paths/paths.h"
#include "folders/runs/runs.h"
#include "folders/secrets/secrets.h"
#include "prompts.h"
#include "sources/ai_reader/ai_reader.h"

namespace zelto::prompts {

namespace {

// Runs the chosen prompts over a crawl's pages and saves the answers. The calling thread checks
// everything, then reads pages and pushes one Job per prompt and page into a bounded Queue; worker
// threads pop jobs and call one(), which asks the model and records the outcome in Shared under
// its lock. A stop raised in a worker travels through the Queue back to run(), which throws it
// after joining the pool. The answer file is written only after a run that wasn't stopped.
constexpr std::size_t LOCAL_WORKERS = 1, HOSTED_WORKERS = 4;
// Pages read ahead of the workers: enough to keep them busy, few enough
// that a crawl of any size costs what a handful of pages cost.
constexpr std::size_t QUEUED_JOBS_PER_WORKER = 2;

std::string text_field(const Json& r, const char* k) {
  auto it = r.find(k);
  return it != r.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string input_of(const Json& r) {
  auto it = r.find("input");
  return it != r.end() && it->is_string() ? it->get<std::string>() : std::string("text");
}

// The record's page cap: "chars" as a whole number, PAGE_CHARS when it is
// absent, empty, zero or below zero.
std::size_t cap_of(const Json& r) {
  // A number loses its fraction, so 500.9 gives 500, while a text must be whole to its last
  // character: "500" passes and "500k" throws. The exception surfaces inside one(), where it
  // counts as that job's failure.
  auto it = r.find("chars");
  if (it == r.end() || it->is_null() || it->is_boolean()) return PAGE_CHARS;
  long long n = 0;
  if (it->is_number()) {
    n = static_cast<long long>(it->get<double>());
  } else if (it->is_string()) {
    std::string s = it->get<std::string>();
    if (s.empty()) return PAGE_CHARS;
    std::size_t used = 0;
    n = std::stoll(s, &used);
    if (used != s.size()) throw Error("the page size \"" + s + "\" is not a whole number");
  } else {
    throw Error("the page size is not a number");
  }
  return n <= 0 ? PAGE_CHARS : static_cast<std::size_t>(n);
}

// The prompt points into run()'s chosen list, which must not change while workers live. The page
// text is shared by the jobs of all prompts for that page and is freed with the last of them.
struct Job {
  const Json* prompt;
  std::string url;
  std::shared_ptr<const std::string> html;
};

class StopRun : public Error {
 public:
  using Error::Error;
};

// Workers change res, done and errors only while holding lock; chosen, keys and total are just
// read. The references are to locals of run(), which joins the workers before it reads the results
// or returns.
struct Shared {
  const std::vector<Json>& chosen;
  const std::map<std::string, std::string>& keys;
  std::size_t total = 0;
  Json& res;
  std::mutex lock;
  std::size_t done = 0;
  std::vector<std::string> errors;
};

std::string model_text(const Json& p, const std::string& url, const PageText& t) {
  std::string s = "Instruction: " + text_field(p, "prompt") + "\n\nURL: " + url +
                  "\nTitle: " + t.title + "\nMeta description: " + t.desc + "\nH1: " + t.h1 + "\n";
  // An empty body, as with the "meta" input, leaves out the page section and its heading
  // altogether.
  if (!t.main.empty()) {
    s += std::string("\nPage ") + (text_field(p, "input") == "html" ? "HTML" : "text") + ":\n" +
         t.main;
  }
  return s;
}

// Asks for one prompt on one page. Failures in preparing the page or asking the model become a
// sentence in errors, so the worker goes on to its next job; the exception meant to leave this
// method is the StopRun at its end.
void one(Shared& s, const Job& job) {
  const Json& p = *job.prompt;
  const std::string provider = text_field(p, "provider");
  const std::string name = display_name(provider);
  std::optional<std::string> answer, failure;
  try {
    if (!p.contains("prompt") || !p.at("prompt").is_string())
      throw Error("the prompt has no instruction");
    PageText t = page_input(job.html ? *job.html : std::string(), input_of(p), cap_of(p));
    // A local provider has no entry in keys and is asked with no key.
    auto key = s.keys.find(provider);
    answer = reader::chat::ask(
        provider, text_field(p, "model"),
        key == s.keys.end() ? std::nullopt : std::optional<std::string>(key->second), SYSTEM,
        model_text(p, job.url, t));
  } catch (const reader::chat::StatusError& e) {
    failure = name + " answered " + std::to_string(e.code) + ": " +
              first_code_points(repair_utf8(e.body), DETAIL_CHARS);
  } catch (const std::exception& e) {
    failure = name + ": " + first_code_points(e.what(), DETAIL_CHARS);
  }
  // Taken only after the model has replied, so requests run side by side while results and
  // progress lines are handled one at a time and the printed count rises in order.
  std::lock_guard<std::mutex> held(s.lock);
  if (failure) s.errors.push_back(*failure);
  if (answer)
    s.res["values"][text_field(p, "name")][job.url] = first_code_points(*answer, ANSWER_CHARS);
  ++s.done;
  std::string line = "@AI\t" + std::to_string(s.done) + "\t" + std::to_string(s.total) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  // Errors are counted over the whole run, not in a row. With one answer already stored, a fifth
  // failure doesn't stop anything; with none, it does, and so ends a run whose every request
  // fails.
  if (s.errors.size() >= STOP_AFTER) {
    bool any = false;
    for (const auto& c : s.chosen) {
      const Json& v = s.res["values"][text_field(c, "name")];
      if (!v.empty()) any = true;
    }
    if (!any) throw StopRun("stopped: " + s.errors.back());
  }
}

// Jobs handed from the reading thread to the workers, a few at a time.
class Queue {
 public:
  explicit Queue(std::size_t capacity) : capacity_(capacity) {}
  // False when the run stopped: nothing more is taken.
  bool push(Job j) {
    std::unique_lock<std::mutex> l(m_);
    // Blocks the reading thread while the queue is full, which bounds the pages held in memory.
    // The stop flag is part of the condition, or a reader waiting for room would never wake after
    // a stop.
    room_.wait(l, [&] { return q_.size() < capacity_ || stopped_; });
    if (stopped_) return false;
    q_.push_back(std::move(j));
    ready_.notify_one();
    return true;
  }
  std::optional<Job> pop() {
    std::unique_lock<std::mutex> l(m_);
    ready_.wait(l, [&] { return !q_.empty() || closed_ || stopped_; });
    // After close() the remaining jobs are still handed out and workers end once the queue is
    // empty; after stop() they end at once.
    if (stopped_ || q_.empty()) return std::nullopt;
    Job j = std::move(q_.front());
    q_.pop_front();
    room_.notify_one();
    return j;
  }
  void close() {
    std::lock_guard<std::mutex> l(m_);
    closed_ = true;
    ready_.notify_all();
  }
  void stop(const std::string& why) {
    std::lock_guard<std::mutex> l(m_);
    // Several workers may fail at nearly the same time; the first reason is kept. Waiting jobs are
    // dropped, but a request already under way runs to its end.
    if (!stopped_) why_ = why;
    stopped_ = true;
    q_.clear();
    ready_.notify_all();
    room_.notify_all();
  }
  std::optional<std::string> why() {
    std::lock_guard<std::mutex> l(m_);
    return stopped_ ? std::optional<std::string>(why_) : std::nullopt;
  }

 private:
  std::mutex m_;
  std::condition_variable ready_, room_;
  std::deque<Job> q_;
  std::size_t capacity_;
  bool closed_ = false, stopped_ = false;
  std::string why_;
};

// Loads earlier answers so that a run of some prompts keeps those of the others. A missing file
// gives an empty document, while an unreadable one stops the run instead of being overwritten.
Json answer_document(const fs::path& run_dir) {
  std::string text;
  if (!try_read_file(run_dir / "prompts.json", text)) {
    return Json{{"names", Json::array()}, {"values", Json::object()}, {"meta", Json::object()}};
  }
  Json d;
  try {
    d = loads(text);
  } catch (const Error&) {
    throw Error("The crawl's prompts.json is not JSON; move it aside and run the prompts again.");
  }
  if (!d.is_object())
    throw Error(
        "The crawl's prompts.json is not an answer document; move it aside and run the prompts "
        "again.");
  // run() indexes both members by prompt name, so each must be an object.
  for (const char* k : {"values", "meta"}) {
    if (!d.contains(k) || !d[k].is_object()) d[k] = Json::object();
  }
  return d;
}

void print(const Json& j) {
  std::string line = dumps(j) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

Json run(const fs::path& run_dir, const RunOptions& o) {
  sql::Db db(run_dir / "crawl.sqlite", {.read_only = true, .create = false});
  const std::string site = runs::host_of_run(run_dir);
  const fs::path data = o.data.empty() ? fs::path(paths::data_dir()) : o.data;
  const Json saved = saved_prompts(data, site);
  std::set<std::string> wanted(o.names.begin(), o.names.end());
  std::vector<Json> chosen;
  for (const auto& r : saved) {
    if (r.is_object() && wanted.count(text_field(r, "name"))) chosen.push_back(r);
  }
  // Without a match, which includes the case of no names given, every saved record is taken.
  if (chosen.empty()) chosen.assign(saved.begin(), saved.end());
  if (chosen.empty()) throw Error("no saved prompt for this site: add one in AI prompts");
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (std::string why = record_problem(chosen[i], i); !why.empty()) throw Error(why);
  }
  std::map<std::string, std::string> keys;
  bool all_local = true;
  // All keys are gathered before the first request, so a missing one stops the run before anything
  // is sent. One hosted prompt among local ones is enough to clear all_local.
  for (const auto& p : chosen) {
    const std::string provider = text_field(p, "provider");
    if (provider == "ollama") continue;
    all_local = false;
    std::string item;
    for (const auto& [id, it] : KEYS) {
      if (id == provider) item = it;
    }
    std::optional<std::string> key = secrets::secret_get(item);
    if (!key || strip(*key).empty()) {
      throw Error("no " + display_name(provider) + " key: add it in Settings, Connections");
    }
    keys[provider] = strip(*key);
  }
  std::optional<Regex> pattern;
  if (!o.only.empty()) pattern.emplace(o.only);
  std::function<bool(const std::string&)> keep;
  // The lambda holds pattern by reference, so pattern must outlive it. With no pattern, keep stays
  // empty.
  if (pattern) keep = [&](const std::string& u) { return pattern->test(u); };
  runs::StoredPages pages(run_dir, keep, o.limit);

  Json res = answer_document(run_dir);
  for (const auto& p : chosen) {
    const std::string name = text_field(p, "name");
    // A chosen prompt starts afresh, so its answers for pages outside this run don't linger;
    // prompts not chosen keep theirs.
    res["values"][name] = Json::object();
    res["meta"][name] = Json{{"provider", text_field(p, "provider")},
                             {"model", text_field(p, "model")},
                             {"input", input_of(p)},
                             {"on", now()}};
  }
  // The names are rebuilt in saved order from records that have answers or were just chosen. With
  // A, B and C saved, A answered earlier and B run now, the list is A, B.
  Json names = Json::array();
  for (const auto& r : saved) {
    if (r.is_object() && res["values"].contains(text_field(r, "name")))
      names.push_back(text_field(r, "name"));
  }
  res["names"] = names;

  // The total counts jobs, not pages: 10 pages and 3 prompts make 30.
  Shared s{chosen, keys, pages.urls().size() * chosen.size(), res};
  std::string first = "@AI\t0\t" + std::to_string(s.total) + "\n";
  std::fwrite(first.data(), 1, first.size(), stdout);
  std::fflush(stdout);
  const double started = now();
  const std::size_t workers = all_local ? LOCAL_WORKERS : HOSTED_WORKERS;
  Queue queue(workers * QUEUED_JOBS_PER_WORKER);
  std::vector<std::thread> pool;
  for (std::size_t w = 0; w < workers; ++w) {
    // An exception leaving a thread's function would end the process, so it is turned into a stop
    // here. The next pop() then returns nothing and the loop ends.
    pool.emplace_back([&] {
      while (auto job = queue.pop()) {
        try {
          one(s, *job);
        } catch (const std::exception& e) {
          queue.stop(e.what());
        }
      }
    });
  }
  for (std::size_t i = 0; i < pages.urls().size(); ++i) {
    // Spares reading another page once a worker has stopped the run.
    if (queue.why()) break;
    std::optional<std::string> html = pages.html(i);
    // A page without stored HTML becomes an empty text, which page_input rejects, so it is counted
    // as a failure for each prompt.
    auto shared = std::make_shared<const std::string>(html.value_or(""));
    bool open = true;
    for (const auto& p : chosen) {
      if (!(open = queue.push(Job{&p, pages.urls()[i], shared}))) break;
    }
    if (!open) break;
  }
  // The order matters: close() lets the workers finish the queue and end, join() waits for them,
  // and only then is the reason read, since the last jobs may still raise a stop. After the join,
  // res and errors can be read without the lock.
  queue.close();
  for (auto& t : pool) t.join();
  if (auto why = queue.why()) throw Error(*why);

  write_atomic(run_dir / "prompts.json", dumps(res));
  std::size_t answers = 0;
  // Only the chosen prompts are counted, and their lists were emptied above, so the sum holds
  // answers of this run alone.
  for (const auto& p : chosen) answers += res["values"][text_field(p, "name")].size();
  Json summary = {{"pages", pages.urls().size()},
                  {"answers", answers},
                  {"asked", s.total},
                  {"errors", s.errors.size()},
                  {"first_error", s.errors.empty() ? std::string() : s.errors.front()},
                  {"seconds", static_cast<std::int64_t>(round_half_even(now() - started))}};
  print(summary);
  (void)db;
  return summary;
}

}  // namespace zelto::prompts
