// The online command: one action a process, one answer line (JSON, every
// character beyond ASCII escaped). A failure the user reads answers
// {"ok": false, "error": message} with exit status 1; any other failure
// leaves no answer line.
#include <cstdio>
#include <iostream>
#include <iterator>

#include "core/options.h"
#include "online_sync.h"
#include "settings_sync.h"

namespace zelto::online {

namespace {

// Turns one command line into one action and its answer. command_line() collects the words and,
// for the actions that need it, standard input; run_main() hands them to action(), which picks the
// operation by its first word, and prints the JSON it returns. push and pull receive this same
// printer for their progress lines, so progress and answer share standard output and the answer
// comes last. Each line is flushed at once, so a reader on a pipe sees progress as it happens.
void print_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Empty input becomes {}, so the operation itself can name the field it lacks instead of failing
// on a parse error.
Json input_object(const std::string& input) {
  return loads(input.empty() ? std::string("{}") : input);
}

// The words must not be empty, since the message uses words[0]. The reference returned points into
// the caller's list.
const std::string& word_at(const std::vector<std::string>& words, std::size_t i) {
  if (words.size() <= i)
    throw UsageError("The " + words[0] + " action needs its argument word.", "");
  return words[i];
}

// The sync action: "moved", then the status. A failure the user reads is
// kept as the account's last error before it is answered.
Json sync_answer() {
  try {
    Json out = Json::object();
    out["moved"] = sync();
    // Taken after sync(), so the status members show what the sync left behind.
    const Json now = status();
    for (const auto& [k, v] : now.items()) out[k] = v;
    return out;
  } catch (const Failure& e) {
    const std::string message = e.what();
    // Saved first, then passed on with a bare throw, which keeps the same exception for run_main()
    // to answer. Exceptions other than Failure are not recorded.
    conf_change([&](Json& c) { c["last_error"] = message; });
    throw;
  }
}

Json switch_auto(const char* member, const std::string& word) {
  // Only the exact word "on" switches on; "off", "On" and "yes" all store false.
  conf_change([&](Json& c) { c[member] = word == "on"; });
  return status();
}

}  // namespace

Json action(const std::vector<std::string>& words, const std::string& input, const Say& say) {
  // At least one word is required; run_main() sees to that by putting in "status".
  const std::string& action = words[0];
  // Read leniently for apikey-revoke: without its word the id is "", which fails the id pattern
  // and gives the user a sentence, where word_at() would throw a usage error.
  const std::string arg = words.size() > 1 ? words[1] : "";
  if (action == "status") return status();
  if (action == "link") return link(input_object(input));
  if (action == "unlink") return unlink();
  if (action == "crawls") return crawls();
  if (action == "push") return push(word_at(words, 1), say);
  if (action == "pull") return pull(word_at(words, 1), say);
  if (action == "auto") return switch_auto("auto_upload", word_at(words, 1));
  if (action == "autodown") return switch_auto("auto_download", word_at(words, 1));
  if (action == "keys") return keys();
  if (action == "bring") return bring(input_object(input));
  if (action == "send") return send(input_object(input));
  if (action == "offered") return offered();
  if (action == "apikeys") return apikeys();
  if (action == "storage") return storage();
  if (action == "apikey-create") return apikey_create(input_object(input));
  if (action == "apikey-revoke") return apikey_revoke(arg);
  if (action == "sync") return sync_answer();
  if (action == "start") return start(word_at(words, 1));
  throw Failure("unknown: " + action);
}

// Keep this in step with the actions that call input_object() above. One left out here would be
// given empty text from the command line, and so would work on {}.
bool reads_input(const std::string& action) {
  return action == "link" || action == "bring" || action == "send" || action == "apikey-create";
}

namespace {

int command_line(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  std::string input;
  // Standard input is read to its end only for these actions; doing so for the others would leave
  // them waiting on a terminal or an open pipe.
  if (!words.empty() && reads_input(words[0]))
    input.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  return run_main(words, input);
}

}  // namespace

int run_main(const std::vector<std::string>& given, const std::string& input) {
  std::vector<std::string> words = given.empty() ? std::vector<std::string>{"status"} : given;
  try {
    print_line(dumps(action(words, input, print_line)));
    return 0;
  } catch (const Failure& e) {
    // Only Failure becomes an answer line; other exceptions leave this function and reach its
    // caller.
    print_line(dumps(Json{{"ok", false}, {"error", e.what()}}));
    return 1;
  }
}

}  // namespace zelto::online

extern "C" int zelto_main(int argc, char** argv) {
  // This run_main is the one in the outer namespace, not the function above; it is given
  // command_line to run.
  return zelto::run_main("zelto_online_sync", zelto::online::command_line, argc, argv);
}
