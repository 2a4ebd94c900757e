// The entry of the terminal command: parse, dispatch to the subcommand's
// handler, and turn how it ended into the exit status (0 done, 1 failed or
// not found, 2 wrong usage, 3 SEO gate failed, 130 aborted). A reader of
// standard output that goes away early ends the command with 0 and no
// message.
#include <csignal>
#include <cstdio>

#include "commands.h"
#include "core/errors.h"

namespace zelto::cli {

namespace {

using Handler = void (*)(const Args&);

struct Route {
  std::string_view cmd;
  Handler handler;
};

constexpr Route ROUTES[] = {
    {"sites", cmd_sites},   {"crawl", cmd_crawl},     {"check", cmd_check},
    {"import", cmd_import}, {"publish", cmd_publish}, {"pages", cmd_read},
    {"findings", cmd_read}, {"tickets", cmd_read},    {"alerts", cmd_read},
    {"export", cmd_export}, {"mcp", cmd_mcp},
};

void dispatch(const Args& a) {
  const std::string cmd = a["cmd"].get<std::string>();
  for (const Route& r : ROUTES) {
    if (r.cmd == cmd) return r.handler(a);
  }
}

// Flushes what the command wrote. A write that already failed left the
// stream bad, and the error in hand says why: flushing it again would only
// throw the stream's own words ("basic_ios::clear") in its place.
int finish_output() {
  if (out().bad()) return 1;
  try {
    out().flush();
  } catch (const BrokenPipe&) {
    return 0;
  } catch (const std::exception& e) {
    err_line(std::string("zelto: ") + e.what());
    return 1;
  }
  return 0;
}

}  // namespace

void die(const std::string& msg, int code) {
  throw Exit{code, msg};
}

int main(const std::vector<std::string>& words) {
  int status = 0;
  try {
    dispatch(parse_command_line(words));
  } catch (const HelpText& help) {
    out() << help.text;
  } catch (const UsageError& e) {
    err_line(e.usage() + "\n" + "zelto: error: " + e.what());
    status = EXIT_USAGE;
  } catch (const BrokenPipe&) {
    return 0;
  } catch (const Exit& e) {
    // What is already written stays written: the summary before a failed gate.
    if (!out().bad() && finish_output() != 0) return 1;
    if (!e.message.empty()) err_line("zelto: " + e.message);
    return e.code;
  } catch (const std::exception& e) {
    if (!out().bad() && finish_output() != 0) return 1;
    err_line(std::string("zelto: ") + e.what());
    return 1;
  }
  int flushed = finish_output();
  return status != 0 ? status : flushed;
}

}  // namespace zelto::cli

extern "C" int zelto_main(int argc, char** argv) {
  // Writing into a closed pipe is an error to handle (status 0), not a
  // signal that ends the process; children get the default action back.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  return zelto::cli::main(words);
}
