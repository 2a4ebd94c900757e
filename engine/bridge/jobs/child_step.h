// A step of the crawl chain that runs as a process of this job's group
// ("bridge -m MODULE RUN ..."), its lines passed on as they come. USR1 ends
// it ("@SKIPPED <name>"), and a step whose output stays still for
// `stall_s` seconds ends with "@STALL".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../frame/job_frame.h"

namespace zelto::bridge {

// Why a step a stop ended did not finish, by the kind of the stop.
std::string stopped_step_why(Job& job);

struct ChildStep {
  const char* name;        // the step as "@SKIPPED" names it: "Rendering"
  const char* stall_word;  // the step as "@STALL" names it: "rendering"
  const char* note_key;    // the key of its notes: "render"
  const char* what;        // the step in a sentence: "Rendering in Chrome"
  double stall_s;
  // Whether the command's own answer, a line that opens with "{", stays out
  // of the job's lines (the step words what came of it itself).
  bool answer_kept_out = false;
  // What a failure leaves the checks, said after "ended with an error; ";
  // empty: "the checks run without it".
  std::function<std::string()> failure_leaves;
};

// "done", "skipped" (USR1), "stopped" (a stop of the job came while it ran;
// what it did is kept), "stalled" or "failed" (named in a note).
std::string run_child_step(Job& job, const std::vector<std::string>& words, const ChildStep& s);

}  // namespace zelto::bridge
