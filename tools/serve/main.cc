// zelto-serve: serves a folder of static files on 127.0.0.1, with the
// special answers of its "_server.json", until SIGTERM or SIGINT.
//
//   zelto-serve --root DIR [--port N] [--port-file FILE] [--host 127.0.0.1] [--log]
#include <fcntl.h>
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
#include "fixture_server.h"

namespace {

namespace fs = std::filesystem;
using zelto::testkit::FixtureServer;
using zelto::testkit::RecordedRequest;
using zelto::testkit::ServerOptions;

const char* const kUsage =
    "usage: zelto-serve --root DIR [--port N] [--port-file FILE] [--host HOST] [--log]\n";
const char* const kHelp =
    "Serves the static files of DIR over HTTP until stopped with SIGTERM or SIGINT.\n"
    "A DIR/_server.json scripts special answers (see tools/serve/README.md).\n\n"
    "  --root DIR        the folder to serve\n"
    "  --port N          the port to listen on (default: any free port)\n"
    "  --port-file FILE  write the chosen port to FILE once listening\n"
    "  --host HOST       the address to listen on (default: 127.0.0.1)\n"
    "  --log             print one line per request on stderr\n";

struct Args {
  fs::path root;
  int port = 0;
  std::optional<fs::path> port_file;
  std::string host = "127.0.0.1";
  bool log = false;
};

class UsageFailure : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

int parse_port(const std::string& text) {
  char* end = nullptr;
  long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || n < 0 || n > 65535)
    throw UsageFailure("the port \"" + text + "\" is not a number from 0 to 65535");
  return static_cast<int>(n);
}

Args parse_args(int argc, char** argv) {
  Args a;
  bool have_root = false;
  std::vector<std::string> words(argv + 1, argv + argc);
  for (size_t i = 0; i < words.size(); ++i) {
    std::string word = words[i], value;
    size_t eq = word.find('=');
    bool inline_value = word.rfind("--", 0) == 0 && eq != std::string::npos;
    if (inline_value) {
      value = word.substr(eq + 1);
      word = word.substr(0, eq);
    }
    auto take = [&]() -> std::string {
      if (inline_value) return value;
      if (i + 1 >= words.size()) throw UsageFailure("the option " + word + " needs a value");
      return words[++i];
    };
    if (word == "-h" || word == "--help") {
      std::cout << kUsage << "\n" << kHelp;
      std::exit(0);
    } else if (word == "--root") {
      a.root = take();
      have_root = true;
    } else if (word == "--port") {
      a.port = parse_port(take());
    } else if (word == "--port-file") {
      a.port_file = fs::path(take());
    } else if (word == "--host") {
      a.host = take();
    } else if (word == "--log") {
      a.log = true;
    } else {
      throw UsageFailure("the argument \"" + words[i] + "\" is not known");
    }
  }
  if (!have_root) throw UsageFailure("the option --root is required");
  std::error_code ec;
  if (!fs::is_directory(a.root, ec))
    throw UsageFailure("the folder " + a.root.string() +
                       " does not exist; give --root the folder to serve");
  return a;
}

// Writes the port so a reader sees the whole number or no file at all.
void write_port_file(const fs::path& file, int port) {
  fs::path temp = file;
  temp += ".tmp." + std::to_string(getpid());
  std::string text = std::to_string(port) + "\n";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (fd >= 0) ok = close(fd) == 0 && ok;
  if (!ok || rename(temp.c_str(), file.c_str()) != 0) {
    unlink(temp.c_str());
    throw zelto::FileError("The port file " + file.string() +
                           " could not be written; check that its folder exists and is writable.");
  }
}

void log_request(const RecordedRequest& r, int status) {
  std::fprintf(stderr, "%s %s %d\n", r.method.c_str(), r.target.c_str(), status);
}

int serve(const Args& args) {
  // The server's threads inherit this mask, so only sigwait below sees the signals.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  ServerOptions options;
  options.host = args.host;
  options.port = args.port;
  options.record = false;
  options.threads = 32;
  if (args.log) options.log = log_request;
  FixtureServer server(options);
  server.serve_folder(args.root);
  if (args.port_file) write_port_file(*args.port_file, server.port());
  std::printf("Serving %s on %s/\n", args.root.string().c_str(), server.origin().c_str());
  std::fflush(stdout);

  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  try {
    args = parse_args(argc, argv);
  } catch (const UsageFailure& e) {
    std::fprintf(stderr, "%szelto-serve: error: %s.\n", kUsage, e.what());
    return 2;
  }
  try {
    return serve(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelto-serve: %s\n", e.what());
    return 1;
  }
}
