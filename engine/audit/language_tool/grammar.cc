// French grammar through grammalecte-cli (Debian's grammalecte-cli): the
// text goes to a file, one paragraph a line; its JSON answer gives, per
// paragraph, the span and message of each questioned agreement or form.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/text.h"
#include "grammar.h"

// Handed to posix_spawn so that grammalecte-cli runs with this process's environment.
extern char** environ;

namespace zelto::textcheck {

namespace {

namespace fs = std::filesystem;

// The first executable match in PATH order wins. Empty pieces of PATH are skipped, so the current
// directory is not searched on their account.
std::optional<fs::path> on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    fs::path p = fs::path(dir) / program;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return std::nullopt;
}

// Owns one temporary folder and removes it with its contents on every way out of french_grammar. A
// copy would remove the same folder again, so it stays a single local.
struct Folder {
  fs::path path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "zelto-text-XXXXXX").string();
    // mkdtemp writes the final name over the X's in pattern itself. On failure path stays empty,
    // which the caller tests and the destructor skips.
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~Folder() {
    // With an error code, remove_all reports a file error there and does not throw it out of the
    // destructor.
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

bool ends_sentence(char32_t ch) {
  return ch == '.' || ch == '!' || ch == '?' || ch == U'…';
}

// The sentence of paragraph p around the code points [start, end).
std::string sentence(const std::u32string& p, std::size_t start, std::size_t end) {
  // In "Il va. Les chat dort. Fin" the span [11, 15) is "chat": from walks back to 6, just after
  // the first dot, to runs on to 21, and stripping gives "Les chat dort.". A start past the
  // paragraph is brought back to its end, so p[from - 1] stays in range.
  start = std::min(start, p.size());
  std::size_t from = start;
  while (from > 0 && !(ends_sentence(p[from - 1]) && (from == p.size() || p[from] == ' '))) --from;
  std::size_t to = std::max(end, start);
  while (to < p.size() && !ends_sentence(p[to])) ++to;
  if (to < p.size()) ++to;
  return strip(from_u32(std::u32string_view(p).substr(from, to - from)));
}

}  // namespace

bool grammar_available() {
  return on_path("grammalecte-cli").has_value();
}

// An empty array means the text was read and nothing was questioned; nullopt means it was not
// read. answer() sets "grammar_read" by that difference.
std::optional<Json> french_grammar(const std::string& text) {
  auto program = on_path("grammalecte-cli");
  if (!program) return std::nullopt;
  Folder dir;
  if (dir.path.empty()) return std::nullopt;
  const fs::path in = dir.path / "text.txt", out = dir.path / "grammar.json";
  // The unnamed stream closes at the end of this statement, so the text is flushed to the file
  // before the child opens it.
  std::ofstream(in) << text << "\n";
  std::vector<std::string> words = {program->string(), "-f", in.string(), "-j"};
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not change until the spawn is done.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) return std::nullopt;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  std::ifstream f(out);
  std::ostringstream s;
  s << f.rdbuf();
  Json answer;
  try {
    answer = loads(s.str());
  } catch (const std::exception&) {
    return std::nullopt;
  }
  auto paragraphs = splitlines(text);
  Json found = Json::array();
  for (const auto& d : answer.value("data", Json::array())) {
    auto i = d.value("iParagraph", 0);
    // Paragraphs are numbered from 1, so iParagraph 1 is paragraphs[0]; a number outside the text
    // is skipped.
    if (i < 1 || static_cast<std::size_t>(i) > paragraphs.size()) continue;
    std::u32string p = to_u32(paragraphs[static_cast<std::size_t>(i - 1)]);
    for (const auto& e : d.value("lGrammarErrors", Json::array())) {
      // Negative offsets become 0 before the cast, which would turn -1 into a huge index.
      auto start = static_cast<std::size_t>(std::max(0, e.value("nStart", 0)));
      auto end = static_cast<std::size_t>(std::max(0, e.value("nEnd", 0)));
      found.push_back(Json::array({sentence(p, start, end), e.value("sMessage", std::string())}));
    }
  }
  return found;
}

}  // namespace zelto::textcheck
