// Store words about a site's crawls that the engine host answers itself:
//   crawlsettings get|put      the per-site crawl settings (stdin: the change)
//   crawlctl exclude <run>     stdin: the pattern (refused with an error
//                              sentence when it is not a regular expression)
//   crawlctl sample <run>      stdin: "images:<n>" (0: every image)
//   crawlctl skip <run>        stdin: "images", "css", "js" or "pdf"
// crawlctl appends one JSON line to the run's control.jsonl, which the
// running crawl applies before its next batch; the answer is {} or
// {"error": sentence} when the line could not be written.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "core/json.h"
#include "core/regex.h"
#include "core/text.h"
#include "crawl/settings/settings.h"
#include "folders/paths/paths.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"

namespace zelto::bridge {

namespace {

const std::vector<std::string_view> kSettingsActions = {"get", "put"};
const std::vector<std::string_view> kControlActions = {"exclude", "sample", "skip"};

// The control line for an action and its input text.
Json control_line(const std::string& action, const std::string& input) {
  Json line = Json::object();
  line["do"] = action;
  if (action == "exclude") {
    line["pattern"] = strip(input);
  } else if (action == "sample") {
    std::string text = strip(input);
    std::string per = text.rfind("images:", 0) == 0 ? text.substr(7) : text;
    line["kind"] = "images";
    bool digits = !per.empty() && per.find_first_not_of("0123456789") == std::string::npos;
    if (digits && per.size() < 10) {
      line["per"] = std::stoll(per);
    } else {
      line["per"] = per;
    }
  } else {
    line["kind"] = strip(input);
  }
  return line;
}

// One write with O_APPEND, so a line is never interleaved with another.
void append_line(const std::filesystem::path& file, const std::string& text) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    throw Error("The live control could not be written to " + file.string() + ": " +
                std::strerror(errno) + ".");
  }
  ssize_t n = ::write(fd, text.data(), text.size());
  int saved = errno;
  ::close(fd);
  if (n != static_cast<ssize_t>(text.size())) {
    throw Error("The live control could not be written to " + file.string() + ": " +
                std::strerror(saved) + ".");
  }
}

// An exclusion is a regular expression the crawl compiles (PCRE2, every
// match under a match limit): a pattern that does not compile, or an empty
// one, is answered here with a sentence and never reaches the crawl.
void check_pattern(const std::string& pattern) {
  if (pattern.empty()) {
    throw Error("Type a pattern to exclude: an empty pattern would leave nothing out.");
  }
  Regex compiled(pattern);  // throws PatternError with its sentence
}

}  // namespace

std::string answer_crawlsettings(const Words& args, const std::string& input) {
  std::string action = action_of("crawlsettings", args, kSettingsActions);
  std::filesystem::path data = engine_folders().data;
  return action == "get" ? settings::store_get(data) : settings::store_put(data, input);
}

std::string answer_crawlctl(const Words& args, const std::string& input) {
  std::string action = action_of("crawlctl", args, kControlActions);
  if (args.size() < 2) {
    throw UsageError("The crawlctl request needs the run folder name after its action.",
                     "usage: bridge crawlctl {exclude,sample,skip} RUN < input");
  }
  std::filesystem::path run = paths::run_folder(engine_folders().runs, args[1]);
  Json answer = Json::object();
  try {
    if (!std::filesystem::is_directory(run)) {
      throw Error("The crawl \"" + args[1] + "\" was not found in the runs folder.");
    }
    Json line = control_line(action, input);
    if (action == "exclude") check_pattern(line["pattern"].get<std::string>());
    append_line(run / "control.jsonl", dumps(line) + "\n");
  } catch (const Error& e) {
    answer["error"] = e.what();
  }
  return dumps(answer);
}

}  // namespace zelto::bridge
