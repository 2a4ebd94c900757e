// The connections command line: one action word, an optional argument and
// an optional --host, one action run, one JSON answer line.
#include <cstdio>
#include <iostream>
#include <iterator>

#include "connect.h"
#include "core/options.h"
#include "core/text.h"
#include "folders/secrets/secrets.h"
#include "sources/clarity/clarity.h"

namespace zelto::connect {

namespace {

// Runs one connections action per process and prints its result as a line of JSON. The words are
// parsed, standard input is read for the actions that take a value, and the action's function is
// found in a table and called. An error inside an action becomes an answer with "ok" false, except
// NotYetError, which passes through to a message on stderr and its own exit status.
constexpr const char* PROG = "zelto_connect";
constexpr size_t LONGEST_ERROR = 200;

// Every action gets all three texts and ignores what it does not need. The member is a plain
// function pointer, so a lambda in the table cannot capture anything.
struct Action {
  std::string_view word;
  Json (*run)(const std::string& arg, const std::string& host, const std::string& input);
};

// With a host the argument is the account; without one it is the host.
Json properties(const std::string& arg, const std::string& host, const std::string&) {
  return host.empty() ? google_properties(arg) : google_properties(host, arg);
}

// Matched exactly, case included.
const Action ACTIONS[] = {
    {"status", [](const auto&, const auto&, const auto&) { return status(); }},
    {"google-connect", [](const auto&, const auto&, const auto&) { return google_connect(); }},
    {"google-properties", properties},
    {"google-disconnect",
     [](const auto& arg, const auto&, const auto&) { return google_disconnect(arg); }},
    {"key-set", [](const auto& arg, const auto&, const auto& in) { return key_set(arg, in); }},
    {"key-delete",
     [](const auto& arg, const auto& host, const auto&) { return key_delete(arg, host); }},
    {"key-test",
     [](const auto& arg, const auto& host, const auto&) { return key_test(arg, host); }},
    {"site-set", [](const auto& arg, const auto& host,
                    const auto& in) { return site_set(arg.empty() ? host : arg, in); }},
};

// Built on first use and shared, because run_command and answer each parse the same words.
const OptionParser& parser() {
  static const OptionParser p = [] {
    OptionParser o(PROG, "Connect outside services: keys, Google accounts, per-site choices.");
    o.positional("action",
                 "status, google-connect, google-properties, google-disconnect, key-set, "
                 "key-delete, key-test or site-set");
    o.positional("arg", "the service word, account or site host the action needs", true);
    o.option("--host", "a site host, or the name of one of a service's keys",
             {.default_value = ""});
    return o;
  }();
  return p;
}

std::string failure(const std::string& message) {
  return dumps(Json{{"ok", false}, {"error", message}});
}

// The first 200 characters of an escaped error's text.
std::string cut(const std::string& text) {
  return first_code_points(text, LONGEST_ERROR);
}

int run_command(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  Options o = parser().parse(words);
  std::string input;
  // Other actions must not read standard input, or they would wait at a terminal for its end. The
  // text is passed on whole, including any final newline.
  if (o.get("action") == "key-set" || o.get("action") == "site-set") {
    input.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  std::string line = answer(words, input) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  // The status is 0 even when the answer says "ok" is false, so callers must read the JSON.
  return 0;
}

// Handles NotYetError alone; anything else, such as an error from parsing the words, goes on to
// run_main.
int guarded(int argc, char** argv) {
  try {
    return run_command(argc, argv);
  } catch (const NotYetError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return NotYetError::kExitStatus;
  }
}

}  // namespace

std::string answer(const std::vector<std::string>& words, const std::string& input) {
  Options o = parser().parse(words);
  std::string word = o.get("action");
  for (const Action& a : ACTIONS) {
    if (a.word != word) continue;
    try {
      return dumps(a.run(o.get("arg", ""), o.get("host", ""), input));
    } catch (const NotYetError&) {
      // Caught ahead of the general handler and thrown on, so that it reaches guarded instead of
      // becoming an ordinary error answer.
      throw;
    } catch (const Refusal& e) {
      return failure(e.what());
    } catch (const std::exception& e) {
      // A refusal is passed on in full, but other error texts can be of any length and are cut.
      return failure(cut(e.what()));
    }
  }
  // Reached only when no word in the table matches, since a matching action returns or throws
  // inside the loop.
  return failure("unknown action " + word);
}

}  // namespace zelto::connect

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_connect", zelto::connect::guarded, argc, argv);
}
