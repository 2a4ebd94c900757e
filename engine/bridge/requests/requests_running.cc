// "running": the engine jobs running on this computer, whoever started them.
//   [{"pgid": 4242, "pid": 4242, "run": "example.com-…", "host": "example.com",
//     "kind": "crawl", "scheduled": false, "by": "window", "started": 1.7e9}]
#include "core/json.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"
#include "jobs/running_jobs.h"

namespace zelto::bridge {

namespace {

Json member(const Json& record, const char* key, const Json& fallback) {
  auto it = record.find(key);
  if (it == record.end() || it->type() != fallback.type()) return fallback;
  return *it;
}

}  // namespace

Json running_entry(const RunningJob& job) {
  const Json& r = job.record;
  return {{"pgid", job.pgid},
          {"pid", job.pid},
          {"run", job.dir.filename().string()},
          {"host", member(r, "host", "")},
          {"kind", member(r, "kind", "")},
          {"scheduled", member(r, "scheduled", false)},
          {"by", member(r, "by", "")},
          {"started", job.started}};
}

std::string answer_running(const Words&, const std::string&) {
  Json list = Json::array();
  for (const RunningJob& job : running_jobs(engine_folders().runs)) {
    list.push_back(running_entry(job));
  }
  return dumps(list);
}

}  // namespace zelto::bridge
