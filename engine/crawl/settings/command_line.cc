// The module's command line: "get" prints the crawl settings document of
// the data folder, "put" reads a change on standard input, saves it and
// prints the answer.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "core/errors.h"
#include "core/options.h"
#include "settings.h"

namespace {

constexpr const char* kProg = "zelto_settings";
constexpr const char* kUsage = "usage: zelto_settings {get,put}";

int run(int argc, char** argv) {
  std::string action = argc >= 2 ? argv[1] : "";
  if (argc != 2 || (action != "get" && action != "put")) {
    throw zelto::UsageError(
        "Give one action, get or put; put reads a JSON change on standard input.", kUsage);
  }
  namespace settings = zelto::settings;
  std::string answer;
  if (action == "get") {
    answer = settings::store_get(settings::data_folder());
  } else {
    std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    answer = settings::store_put(settings::data_folder(), input);
  }
  std::fputs(answer.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main(kProg, run, argc, argv);
}
