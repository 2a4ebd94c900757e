// "urllist put": a pasted list of URLs kept as a file the crawl reads, in
// the data folder's "lists" folder. Each line gives its first http or https
// address; duplicates are dropped. Answers {"path", "urls"}.
#include <unistd.h>

#include <chrono>
#include <regex>
#include <set>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/text.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"

namespace zelto::bridge {
namespace fs = std::filesystem;

namespace {

constexpr const char* LISTS_FOLDER = "lists";

std::vector<std::string> addresses_of(const std::string& text) {
  static const std::regex rx(R"(https?://[^\s,;"'<>]+)", std::regex::icase);
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const std::string& line : splitlines(text)) {
    std::smatch m;
    if (!std::regex_search(line, m, rx)) continue;
    if (seen.insert(m.str()).second) out.push_back(m.str());
  }
  return out;
}

}  // namespace

std::string answer_urllist(const Words& args, const std::string& input) {
  action_of("urllist", args, {"put"});
  std::vector<std::string> urls = addresses_of(input);
  if (urls.empty()) {
    throw Error("The pasted list holds no http or https address; paste one URL per line.");
  }
  fs::path folder = engine_folders().data / LISTS_FOLDER;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec)
    throw FileError("The folder " + folder.string() + " cannot be made: " + ec.message() + ".");
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  fs::path file =
      folder / ("list-" + std::to_string(ms) + "-" + std::to_string(::getpid()) + ".txt");
  std::string body;
  for (const std::string& u : urls) body += u + "\n";
  write_atomic(file, body);
  return dumps(Json{{"path", file.string()}, {"urls", urls.size()}});
}

}  // namespace zelto::bridge
