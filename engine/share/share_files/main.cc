// The share module's command line:
//   plan [--run R]… [--host H]… [--portfolio ID]
//   make OUT [--run R]… [--host H]… [--portfolio ID] [--kind K] [--no-bodies] [--no-data]
//   [--version V] look FILE install FILE
// plan and look print one line of JSON; make and install print their
// progress lines, then "RESULT " and JSON. A refusal is one sentence on
// standard error and status 1; a wrong command line status 2.
#include <cstdio>

#include "core/options.h"
#include "share_files.h"

namespace zelto::share {

namespace {

void say(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

OptionParser parser_for(const std::string& sub) {
  OptionParser p("zelto_share " + sub);
  if (sub == "make") p.positional("out", "the share file to write");
  if (sub == "look" || sub == "install") p.positional("file", "the share file");
  if (sub == "plan" || sub == "make") {
    p.option("--run", "a crawl's run folder name", {.repeat = true});
    p.option("--host", "a property's host", {.repeat = true});
    p.option("--portfolio", "a portfolio id", {.default_value = ""});
  }
  if (sub == "make") {
    p.option("--kind", "crawl, property or portfolio", {.default_value = ""});
    p.flag("--no-bodies", "leave out the stored HTML");
    p.flag("--no-data", "leave out the properties' kept data");
    p.option("--version", "the program's version", {.default_value = ""});
  }
  return p;
}

int body(int argc, char** argv) {
  const char* USAGE = "usage: zelto_share {plan,make,look,install} ...";
  if (argc < 2) throw UsageError("the subcommand is missing", USAGE);
  const std::string sub = argv[1];
  if (sub != "plan" && sub != "make" && sub != "look" && sub != "install")
    throw UsageError("no such subcommand: " + sub, USAGE);
  const std::vector<std::string> words(argv + 2, argv + argc);
  const Options o = parser_for(sub).parse(words);
  if (sub == "plan") {
    std::printf("%s\n", dumps(plan(o.all("run"), o.all("host"), o.get("portfolio"))).c_str());
  } else if (sub == "look") {
    std::printf("%s\n", dumps(look(o.get("file"))).c_str());
  } else if (sub == "make") {
    MakeOptions m{.runs = o.all("run"),
                  .hosts = o.all("host"),
                  .portfolio = o.get("portfolio"),
                  .kind = o.get("kind"),
                  .bodies = !o.flag("no_bodies"),
                  .data = !o.flag("no_data"),
                  .version = o.get("version")};
    say("RESULT " + dumps(make(o.get("out"), m, say)));
  } else {
    say("RESULT " + dumps(install(o.get("file"), say)));
  }
  return 0;
}

}  // namespace

}  // namespace zelto::share

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_share", zelto::share::body, argc, argv);
}
