// bridge -m zelto_logformats PATH…: for each path, one JSON document saying
// which files were read, how many lines and records there were, which
// formats were found and what the first record looks like.
#include <cstdio>

#include "core/options.h"
#include "logformats.h"

namespace zelto::logformats {

namespace {

constexpr std::size_t kFilesShown = 20;

Json document(const std::string& path) {
  Stats stats;
  Records reader(path, stats);
  Record r;
  std::int64_t read = 0;
  Json first(nullptr);
  while (reader.next(r)) {
    if (read++ == 0) first = record_json(r);
  }
  Json files = Json::array();
  for (std::size_t i = 0; i < stats.files.size() && i < kFilesShown; ++i)
    files.push_back(stats.files[i]);
  Json notes = stats.notes;
  return Json{{"file", path},   {"files", files},        {"lines", stats.lines},
              {"read", read},   {"not_read", stats.bad}, {"formats", said(stats)},
              {"first", first}, {"notes", notes}};
}

int run(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string text = dumps(document(argv[i]), {.indent = 1}) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

}  // namespace zelto::logformats

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_logformats", zelto::logformats::run, argc, argv);
}
