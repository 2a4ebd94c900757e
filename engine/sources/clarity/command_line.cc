// The module's command line, one operation a process:
//   pull [HOST] [--force] | pull-all | get [HOST] | crawl [RUN]
// It prints one line of JSON last; a refusal of Clarity's prints
// {"ok": false, "error": …}.
#include <cstdio>

#include "clarity.h"
#include "core/options.h"

namespace zelto::clarity {

namespace {

Json run_word(const Options& o) {
  std::string word = o.get("cmd"), arg = o.get("arg");
  if (word == "pull") return pull(arg, o.flag("force"));
  if (word == "pull-all") return pull_all();
  if (word == "get") return get(arg);
  return crawl(arg);
}

int run(int argc, char** argv) {
  OptionParser p("zelto_clarity", "Microsoft Clarity pulls, the archive and a crawl's rows.");
  p.positional("cmd", "pull, pull-all, get or crawl");
  p.positional("arg", "the site's host, or the crawl's run folder", true);
  p.flag("--force", "pull again on a day already pulled");
  Options o = p.parse(argc, argv);
  std::string word = o.get("cmd");
  if (word != "pull" && word != "pull-all" && word != "get" && word != "crawl") {
    throw UsageError("The word \"" + word + "\" is not one of pull, pull-all, get or crawl.",
                     p.usage());
  }
  Json answer;
  try {
    answer = run_word(o);
  } catch (const ClarityError& e) {
    answer = Json{{"ok", false}, {"error", e.what()}};
  }
  std::string line = dumps(answer) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace

}  // namespace zelto::clarity

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_clarity", zelto::clarity::run, argc, argv);
}
