// Tickets of a crawl as issues of one Jira Cloud project (REST API version
// 2, plain-text fields), and on later crawls of the site the issues kept in
// step: closed when the ticket is gone, reopened when it came back,
// rewritten when its count of affected URLs changed. A record file per site
// remembers which issue stands for which ticket.
//
//   Jira j(record);                       // {site, email, token, project}
//   Json r = send(j, run, record_file, {"IN-001|home"});
//   Json s = sync(j, later_run, record_file, "latest crawl");
//
// The API token lives only inside the Basic authorisation value; it never
// reaches output, a log, a file or a message. The site must be https, and
// the credentials never follow a redirect to another host.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/errors.h"
#include "core/json.h"

namespace zelto::send {

namespace fs = std::filesystem;

// A failure of Jira: an HTTP status, or a word ("no answer", "no issue
// type", "no transition"). The message is the status, ": " and the text.
class TrackerError : public Error {
 public:
  TrackerError(std::variant<int, std::string> status, const std::string& text);
  const std::variant<int, std::string>& status() const { return status_; }
  bool is(int code) const;
  bool is(std::string_view word) const;
  // 401, 403 and "no answer" end a whole send or sync.
  bool stops() const { return is(401) || is(403) || is("no answer"); }

 private:
  std::variant<int, std::string> status_;
};

// The user's wording of an error answer's body.
std::string said(std::string_view raw);

struct Answer {
  int status = 0;
  std::string body;
};

class Jira {
 public:
  static constexpr std::string_view name = "Jira";

  // Throws Error naming the first missing field, a site that is not https
  // or a project key Jira would not have.
  explicit Jira(const Json& record);

  std::string site, project, id;
  std::vector<std::string> notes;

  // One exchange; the answer's JSON, or null for an empty one.
  Json call(const std::string& method, const std::string& path,
            const std::optional<Json>& body = std::nullopt,
            const std::optional<std::string>& raw = std::nullopt,
            const std::vector<std::pair<std::string, std::string>>& headers = {});
  std::string url(const std::string& key) const { return site + "/browse/" + key; }

  Json who();
  Json issue_type(const Json& p = nullptr);
  std::vector<std::string> find(const std::string& label);
  Json get(const std::string& key);  // {key, done}, null when Jira answers 404
  std::string create(const Json& t, const std::string& label, const std::string& urls_text,
                     const std::string& file_name);
  void edit(const std::string& key, const Json& t);
  std::string move(const std::string& key, const std::string& category, const std::string& comment);

 private:
  std::string auth_;
  Json type_;  // null until issue_type chose one
};

// Labels that tie an issue to its ticket.
inline constexpr std::string_view LEGACY_LABEL = "svx-";
std::string _slug(std::string_view key);
std::string zelto_label(std::string_view key);
std::string legacy_label(std::string_view key);

// Ticket key -> ticket record (tickets.json's object with "state", "file"
// and "urls_text"), without retired checks.
Json tickets_of(const fs::path& run);

// The sent-issue record: {connection id: {"issues": {key: entry}, "synced"}}.
Json load(const fs::path& path);
// Written whole to a per-process temporary name and renamed over path,
// under an advisory lock beside it.
void save(const fs::path& path, const Json& rec);

Json send(Jira& tr, const fs::path& run, const fs::path& path,
          const std::vector<std::string>& keys);

// Why a crawl must not move tickets, or nullopt.
std::optional<std::string> partial(const fs::path& run);
Json sync(Jira& tr, const fs::path& run, const fs::path& path, const std::string& crawl_label,
          bool dry = false);

}  // namespace zelto::send

// The command line: bridge -m zelto_send check|send|sync [RUN] [--map F]
// [--keys K] [--label L] [--dry-run], the connection record on stdin.
extern "C" int zelto_main(int argc, char** argv);
