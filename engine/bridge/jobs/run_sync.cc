// The sync job: one crawl moved between this computer and the online
// account.
//
//   sync push RUN    the crawl folder sent in resumable parts
//   sync pull RUN    the account's crawl brought here
//   send online RUN  a crawl shared through the online account: the same
//                    upload as sync push (the send job's other target is
//                    Jira, run_send.cc)
//
// Its lines are the transfer's "STEP" and "@SYNC" lines; its result is the
// transfer's answer.
#include <cstdio>

#include "core/errors.h"
#include "frame/job_frame.h"
#include "share/online_sync/online_sync.h"

namespace zelto::bridge {

namespace {

constexpr const char* USAGE = "sync push|pull RUN";

void say(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

JobOutcome run_transfer(const std::string& way, const std::string& run) {
  try {
    Json answer = way == "push" ? online::push(run, say) : online::pull(run, say);
    Json result = {{"ok", true}};
    for (const auto& [k, v] : answer.items()) result[k] = v;
    return {result, 0};
  } catch (const online::Failure& e) {
    throw Error(e.what());
  }
}

JobOutcome run_sync(Job& job) {
  const Words& args = job.args();
  if (args.size() < 2 || (args[0] != "push" && args[0] != "pull"))
    throw UsageError("the sync job needs push or pull and a crawl", USAGE);
  return run_transfer(args[0], args[1]);
}

}  // namespace zelto::bridge
