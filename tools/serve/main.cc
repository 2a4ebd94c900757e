// zelto-serve: serves a folder of static files on 127.0.0.1, with the
// special answers of its "_server.json", until SIGTERM or SIGINT.
//
//   zelto-serve --root DIR [--port N] [--port-file FILE] [--host 127.0.0.1] [--log]
//               [--other-port N]
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/files.h"
#include "core/options.h"
#include "fixture_server.h"

namespace {

namespace fs = std::filesystem;
using zelto::testkit::FixtureServer;
using zelto::testkit::RecordedRequest;
using zelto::testkit::ServerOptions;

struct Args {
  fs::path root;
  // 0 asks for any free port; the one really in use comes from server.port().
  int port = 0;
  std::optional<fs::path> port_file;
  std::string host = "127.0.0.1";
  bool log = false;
  std::string other_port;  // what "{{other-port}}" becomes; "" leaves it
};

zelto::OptionParser make_parser() {
  zelto::OptionParser parser(
      "zelto-serve",
      "Serves the static files of DIR over HTTP until stopped with SIGTERM or SIGINT. "
      "A DIR/_server.json scripts special answers (see tools/serve/README.md).");
  parser.option("--root", "the folder to serve", {.required = true, .metavar = "DIR"});
  parser.option("--port", "the port to listen on (default: any free port)",
                {.default_value = "0", .type = zelto::OptionType::Int, .metavar = "N"});
  parser.option("--port-file", "write the chosen port to FILE once listening", {.metavar = "FILE"});
  parser.option("--host", "the address to listen on (default: 127.0.0.1)",
                {.default_value = "127.0.0.1", .metavar = "HOST"});
  parser.flag("--log", "print one line per request on stderr");
  parser.option("--other-port",
                "the port of a second server, which \"{{other-port}}\" in served text files "
                "stands for",
                {.type = zelto::OptionType::Int, .metavar = "N"});
  return parser;
}

// Options are looked up without their dashes and with "_" for "-", so --port-file is read as
// "port_file". Bad values end in a UsageError that carries the usage text.
Args parse_args(int argc, char** argv) {
  zelto::OptionParser parser = make_parser();
  zelto::Options o = parser.parse(argc, argv);
  Args a;
  a.root = o.get("root");
  // Kept as long long until the range is checked; narrowed first, 4294967297 could turn into 1 and
  // pass.
  long long port = o.get_int("port");
  if (port < 0 || port > 65535)
    throw zelto::UsageError("the port \"" + o.get("port") + "\" is not a number from 0 to 65535",
                            parser.usage());
  a.port = static_cast<int>(port);
  if (auto file = o.maybe("port_file")) a.port_file = fs::path(*file);
  a.host = o.get("host");
  a.log = o.flag("log");
  if (auto other = o.maybe("other_port")) {
    long long n = o.get_int("other_port");
    // 0 is refused here, unlike for --port: this number is written into served text, where "any
    // free port" has no meaning.
    if (n < 1 || n > 65535)
      throw zelto::UsageError("the other port \"" + *other + "\" is not a number from 1 to 65535",
                              parser.usage());
    a.other_port = std::to_string(n);
  }
  std::error_code ec;
  // With an error code, a folder that cannot be examined counts as no folder and gives the message
  // below instead of a filesystem exception.
  if (!fs::is_directory(a.root, ec))
    throw zelto::UsageError(
        "the folder " + a.root.string() + " does not exist; give --root the folder to serve",
        parser.usage());
  return a;
}

// Writes the port so a reader sees the whole number or no file at all.
void write_port_file(const fs::path& file, int port) {
  // Replaces the general file error with one that says which file it was; other exceptions pass
  // through unchanged.
  try {
    zelto::write_atomic(file, std::to_string(port) + "\n");
  } catch (const zelto::FileError&) {
    throw zelto::FileError("The port file " + file.string() +
                           " could not be written; check that its folder exists and is writable.");
  }
}

// One fprintf call writes the whole line, and stdio locks the stream for that call, so lines from
// several threads do not mix.
void log_request(const RecordedRequest& r, int status) {
  std::fprintf(stderr, "%s %s %d\n", r.method.c_str(), r.target.c_str(), status);
}

int serve(const Args& args) {
  // The server's threads inherit this mask, so only sigwait below sees the signals.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  // This must come before the server is built. A stop signal that arrives during start-up stays
  // pending and is picked up by sigwait, so it is not lost.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  ServerOptions options;
  options.host = args.host;
  options.port = args.port;
  options.record = false;
  options.threads = 32;
  if (args.log) options.log = log_request;
  FixtureServer server(options);
  // The mark is set before the folder is served. Without --other-port, the text stays in the files
  // as it is.
  if (!args.other_port.empty()) server.mark("{{other-port}}", args.other_port);
  server.serve_folder(args.root);
  std::printf("Serving %s on %s/\n", args.root.string().c_str(), server.origin().c_str());
  // Output to a pipe is buffered, and this thread is about to wait, so without the flush a reader
  // might not see the line until the end.
  std::fflush(stdout);
  // The port file comes last: whoever waits for it finds the server ready.
  if (args.port_file) write_port_file(*args.port_file, server.port());

  int signal_number = 0;
  // Holds this thread, and with it the local server object, until SIGTERM or SIGINT. Either one
  // ends in a normal return with exit status 0.
  sigwait(&stop_signals, &signal_number);
  return 0;
}

}  // namespace

// Arguments are fully checked before serve blocks a signal or opens a port, so a usage error
// leaves nothing to undo.
int run(int argc, char** argv) {
  return serve(parse_args(argc, argv));
}

int main(int argc, char** argv) {
  return zelto::run_main("zelto-serve", run, argc, argv);
}
