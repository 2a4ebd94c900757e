// Refreshing the stored lists from their operators: one download after
// another through the shared outside-service client, each good answer
// written beside its copy and renamed onto it, so a reader sees the old
// list or the new one.
#include <chrono>
#include <fstream>
#include <thread>
#include <variant>

#include "core/clock.h"
#include "core/errors.h"
#include "crawl/crawler/crawler.h"
#include "folders/paths/paths.h"
#include "ranges.h"
#include "sources/client/client.h"

namespace zelto::ranges {
namespace {

constexpr double kPauseAfterList = 0.3;  // seconds after each written list
constexpr double kListWait = 300;        // seconds one download may take in all
constexpr std::size_t kMessageShown = 160;

// An empty message leaves the kind alone, without a colon; a longer one is cut to its first 160
// bytes.
std::string failure_text(const std::string& kind, const std::string& message) {
  if (message.empty()) return kind;
  return kind + ": " + message.substr(0, kMessageShown);
}

http::Request list_request(const Source& source) {
  http::Request q;
  q.url = address_of(source);
  q.headers.set("User-Agent", crawl::user_agent_text());
  q.headers.set("Accept", "application/json");
  q.max_redirects = 5;
  // Caps the body a list's address may send, so an oversized answer is not taken in whole.
  q.max_body = MAX_LIST_BYTES;
  return q;
}

// The stored form of one list, or the failure text that keeps the old copy.
std::variant<Json, std::string> fetch_list(const Source& source) {
  // Request errors, a status outside 200 to 299 and a refused answer become texts, so one
  // operator's failure does not stop the others. Exceptions of other kinds leave update()
  // altogether.
  try {
    auto answer = sources::fetch(list_request(source), kListWait);
    if (answer.status < 200 || answer.status > 299)
      return failure_text("HTTPError", "The list's address answered with the status " +
                                           std::to_string(answer.status) + ".");
    return normal(source.list, answer.body);
  } catch (const http::RequestError& e) {
    return failure_text(e.kind(), e.what());
  } catch (const ParseError& e) {
    return failure_text("BadAnswer", e.what());
  }
}

// The temporary file sits in the same folder as its target, so the rename stays on one file system
// and replaces the old copy in one step. A failed write throws before the rename and leaves the
// old copy in place.
void store(const std::filesystem::path& folder, std::string_view list, const Json& record) {
  auto file = folder / (std::string(list) + ".json");
  auto tmp = folder / (std::string(list) + ".json.tmp");
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << dumps(record, {.indent = 1});
    // Closing writes out what is still buffered, so an error such as a full disk shows in the
    // stream's state only after it. Testing before the close could let a cut-off file be renamed
    // onto the good one.
    out.close();
    if (!out)
      throw FileError("The address list " + tmp.string() +
                      " could not be written; check the folder's free space and permissions.");
  }
  // With the error code the rename does not throw its own exception, and the failure can be
  // reported with both paths.
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec)
    throw FileError("The address list " + tmp.string() + " could not be moved onto " +
                    file.string() + " (" + ec.message() + "); check the folder's permissions.");
}

// The second test catches a path that is there but is no folder. The error code may then be empty,
// which is why the message has its own words for that case.
void make_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder))
    throw FileError("The folder " + folder.string() + " for the address lists could not be made (" +
                    (ec ? ec.message() : std::string("something else is in its place")) +
                    "); choose another folder or free that name.");
}

void sleep_for(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace

Json update(const std::filesystem::path& into, const std::function<void(double)>& pause) {
  // A relative path is resolved against the working directory once, before the first download.
  auto folder = into.empty() ? own_dir() : std::filesystem::absolute(into);
  make_folder(folder);
  // A caller may pass its own function, for instance to run through the lists without real
  // waiting.
  auto wait = pause ? pause : sleep_for;
  Json failed = Json::object();
  for (const Source& source : SOURCES) {
    auto got = fetch_list(source);
    // A failed list is noted under its name and skipped: nothing is written and there is no pause
    // after it.
    if (auto* why = std::get_if<std::string>(&got)) {
      failed[std::string(source.list)] = *why;
      continue;
    }
    // An error from store() is not caught here and ends the run; lists stored before it stay
    // updated.
    store(folder, source.list, std::get<Json>(got));
    wait(kPauseAfterList);
  }
  // status() runs after the last write, so it sees the new copies. It looks them up through
  // path_of, in own_dir() and then the shipped folder, so files written to some other folder do
  // not show in it.
  return {{"updated_on", paths::fmt_time(now(), "%B %-d, %Y, %-I:%M %p %Z")},
          {"failed", failed},
          {"lists", status()}};
}

}  // namespace zelto::ranges
