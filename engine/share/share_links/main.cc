// The link command line: plan, publish, list and off ID, one JSON answer
// each on standard output (publish: its progress lines, then "RESULT ").
#include <cstdio>
#include <iostream>
#include <iterator>

#include "share_links.h"

namespace zelto::link {

namespace {

// Takes the first word as the command, calls the matching function of the link code and turns the
// outcome into an exit code: 0 after an answer, 1 after a usage error or a caught exception, whose
// text goes to standard error. plan and publish read their spec from standard input; list and off
// do not.
constexpr const char* USAGE = "usage: zelto_link.py plan|publish|list|off ID";

// Empty input counts as {}, so it is resolve() that reports what the spec lacks. A parse error
// travels up to the catch in command().
Json spec_from_input() {
  std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  if (text.empty()) text = "{}";
  Json spec = loads(text);
  if (!spec.is_object()) throw Error("The link spec on standard input is not a JSON object.");
  return spec;
}

void answer(const Json& j) {
  std::string text = dumps(j) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int command(const std::vector<std::string>& words) {
  const std::string word = words.empty() ? "" : words[0];
  try {
    if (word == "plan") {
      answer(plan(spec_from_input()));
    } else if (word == "publish") {
      // Each line is flushed at once, so a reader on a pipe sees the progress while the upload is
      // still running.
      Json r = publish(spec_from_input(), "", [](const std::string& line) {
        std::string l = line + "\n";
        std::fwrite(l.data(), 1, l.size(), stdout);
        std::fflush(stdout);
      });
      std::string l = "RESULT " + dumps(r) + "\n";
      std::fwrite(l.data(), 1, l.size(), stdout);
      std::fflush(stdout);
    } else if (word == "list") {
      answer(listing());
    } else if (word == "off") {
      if (words.size() < 2) {
        std::fprintf(stderr, "Turning a link off needs its id: off ID.\n");
        return 1;
      }
      answer(off(words[1]));
    } else {
      std::fprintf(stderr, "%s\n", USAGE);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace zelto::link

extern "C" int zelto_main(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  return zelto::link::command(words);
}
