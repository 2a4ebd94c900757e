// The command dispatcher of the engine host.
#include "dispatch.h"

#include <cstdio>

#include "core/sqlite.h"
#include "folders/runs/runs.h"
#include "job_frame.h"
#include "requests.h"

namespace zelto::bridge {

namespace {

int refuse(const std::string& sentence) {
  std::fprintf(stderr, "%s\n", sentence.c_str());
  return EXIT_UNKNOWN;
}

}  // namespace

int dispatch(Words words) {
  // A read-only open that finds a crawl a killed writer left mid-write
  // rolls it back, unless a job of another process still works in it.
  sql::set_writer_check(&runs::job_writing);
  if (!words.empty() && words.front() == "-u") words.erase(words.begin());
  if (words.empty()) {
    return refuse(
        "No command was given; run the engine host with a command word such as \"running\".");
  }
  const std::string& word = words.front();
  if (word == "-m") return run_module(Words(words.begin() + 1, words.end()));
  Words args(words.begin() + 1, words.end());
  if (const JobKind* kind = find_job_kind(word)) return run_job(*kind, args);
  if (const RequestKind* kind = find_request_kind(word, args)) return run_request(*kind, args);
  return refuse("The engine does not know the command \"" + word +
                "\"; check the command word, or update Zelto if it came from a newer version.");
}

}  // namespace zelto::bridge
