// Tasks asked live, or posted to a DataForSEO queue in batches of 100 and
// fetched once DataForSEO says they are ready, within a time budget.
#include <algorithm>
#include <chrono>
#include <thread>

#include "core/text.h"
#include "local.h"

namespace zelto::local {

namespace {

// Sends tasks to one of two routes and returns both in the same shape, answers by tag and
// references still waiting. The live route makes one call per task and leaves nothing waiting. The
// queued route posts batches, gathers the ids that were accepted and hands them to collect_ids,
// which can also be called alone with ids saved from an earlier run. There it polls for ready
// tasks and fetches those it knows until none remain or the time is up.
constexpr std::size_t BATCH = 100;
constexpr double POLL_PAUSE = 5;

// The search results API has an extra "advanced" step in its paths that the business API lacks, so
// both routes ask this before building a path.
bool serp(std::string_view api) {
  return api.starts_with("serp/");
}

// The first element of the first task's "result" list; null when none.
Json first_result(const Json& tasks) {
  // The list must not be empty; both callers check that first.
  const Json& t = tasks.front();
  if (!t.is_object()) return nullptr;
  auto r = t.find("result");
  if (r == t.end() || !r->is_array() || r->empty()) return nullptr;
  return r->front();
}

Json without_tag(const Json& task) {
  Json copy = Json::object();
  for (const auto& [k, v] : task.items()) {
    if (k != "tag") copy[k] = v;
  }
  return copy;
}

std::string text_or_none(const Json& v) {
  return v.is_null() ? "None" : number_text(v);
}

}  // namespace

Asked ask(Run& R, std::string_view api, const Json& tasks, const std::string& queue,
          std::optional<double> wait) {
  const std::string family(api);
  if (queue == "live") {
    Asked out;
    for (const auto& task : tasks) {
      std::string tag = number_text(task.at("tag"));
      auto answer = R.call("live-" + tag, family + (serp(api) ? "/live/advanced" : "/live"),
                           Json::array({without_tag(task)}));
      // A null result is still stored, so a tag found in got means the task was answered. A failed
      // call leaves no entry.
      if (answer && !answer->empty()) out.got[tag] = first_result(*answer);
    }
    return out;
  }
  PendingIds ids;
  // Full batches go first and the rest last: 405 tasks, from a 9 by 9 grid with 5 searches, make
  // four posts of 100 and one of 5.
  for (std::size_t b = 0; b * BATCH < tasks.size(); ++b) {
    Json batch = Json::array();
    for (std::size_t i = b * BATCH; i < tasks.size() && i < (b + 1) * BATCH; ++i) {
      Json posted = without_tag(tasks[i]);
      posted["priority"] = QUEUES().at(queue);
      posted["tag"] = tasks[i].at("tag");
      batch.push_back(std::move(posted));
    }
    auto answer = R.call("post-" + std::to_string(b), family + "/task_post", batch);
    // One refused batch doesn't stop the others. Its tasks have no ids, so they appear neither in
    // got nor in left.
    if (!answer) continue;
    for (const auto& entry : *answer) {
      const Json& id = entry.is_object() && entry.contains("id") ? entry["id"] : Json();
      const Json& code =
          entry.is_object() && entry.contains("status_code") ? entry["status_code"] : Json();
      bool created =
          code.is_number() && (code.get<double>() == 20100 || code.get<double>() == 20000);
      // A batch can be accepted in part, so each entry is judged by its own id and status code; a
      // rejected one becomes an error line.
      if (truthy(id) && created) {
        const Json& data =
            entry.contains("data") && entry["data"].is_object() ? entry["data"] : Json();
        std::string tag =
            data.contains("tag") && truthy(data["tag"]) ? number_text(data["tag"]) : "";
        ids.emplace_back(number_text(id), tag);
        continue;
      }
      const Json& message = entry.is_object() && entry.contains("status_message")
                                ? entry["status_message"]
                                : Json("");
      std::string line =
          "post: DataForSEO answered " + text_or_none(code) + " " + text_or_none(message);
      // Cut by code points, so a character of several bytes isn't split.
      R.errors.push_back(code_points(line) > 200 ? first_code_points(line, 200) : line);
    }
  }
  return collect_ids(R, api, ids, wait);
}

Asked collect_ids(Run& R, std::string_view api, const PendingIds& ids, std::optional<double> wait) {
  const std::string family(api);
  const double budget = wait.value_or(WAIT.load());
  const bool replay = R.calls.recorded.has_value();
  const double t0 = sources::monotonic();
  Asked out;
  PendingIds pending = ids;
  // The pointer leads into pending and is valid until that list changes, which is why the fetch
  // loop copies the tag before erasing.
  auto tag_of = [&](const std::string& id) -> const std::string* {
    for (const auto& [i, t] : pending) {
      if (i == id) return &t;
    }
    return nullptr;
  };
  // The first poll happens whatever the budget, so even a wait of 0 picks up tasks that are ready
  // now.
  for (int poll = 0; !pending.empty(); ++poll) {
    auto ready =
        R.call("ready-" + std::to_string(poll), family + "/tasks_ready", std::nullopt, false, true);
    std::vector<std::string> found;
    for (const auto& task : ready.value_or(Json::array())) {
      if (!task.is_object() || !task.contains("result") || !task["result"].is_array()) continue;
      for (const auto& entry : task["result"]) {
        if (!entry.is_object() || !entry.contains("id")) continue;
        std::string id = number_text(entry["id"]);
        // The ready list may name tasks of other runs, or one task twice; just ids still pending
        // here are taken, once each.
        if (tag_of(id) && std::find(found.begin(), found.end(), id) == found.end())
          found.push_back(id);
      }
    }
    for (const auto& id : found) {
      std::string tag = *tag_of(id);
      auto answer =
          R.call("get-" + id, family + (serp(api) ? "/task_get/advanced/" : "/task_get/") + id,
                 std::nullopt, false);
      if (answer && !answer->empty()) out.got[tag] = first_result(*answer);
      // Once fetched, an id leaves the list, so a later poll that still names it doesn't fetch it
      // again.
      std::erase_if(pending, [&](const auto& p) { return p.first == id; });
    }
    if (pending.empty()) break;
    // Checked between polls, so fetches already begun are finished and the total time can exceed
    // the budget.
    if (sources::monotonic() - t0 > budget) break;
    // Recorded answers don't change with time: a replay stops at the first poll that brings
    // nothing new, and it doesn't sleep.
    if (replay && found.empty()) break;
    if (!replay) std::this_thread::sleep_for(std::chrono::duration<double>(POLL_PAUSE));
  }
  for (const auto& [id, tag] : pending) out.left.push_back(Json{{"id", id}, {"tag", tag}});
  return out;
}

}  // namespace zelto::local
