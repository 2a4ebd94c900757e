// A crawl run folder written for a test: crawl.sqlite with the crawl's
// tables, an optional ledger.json and a body store of zstd frames. It
// starts as a crawl that ended, with its checks run; a test unsets
// finished_at or empties checks_run for one that did not.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../../folders/paths/scratch.h"
#include "core/sqlite.h"

namespace zelto::diagnose::testing {

class RunFolder {
 public:
  RunFolder();
  const std::filesystem::path& path() const { return scratch_.path(); }
  std::string str() const { return scratch_.str(); }

  void setting(const std::string& key, const std::string& value);
  void url(const std::string& url, const std::string& state, std::optional<std::string> reason);
  // A response; `body` (when given) goes into the body store under its hash.
  void response(const std::string& url, std::optional<std::int64_t> status,
                const std::string& content_type = "text/html; charset=utf-8",
                std::optional<std::string> body = std::nullopt);
  void event(double ts, const std::string& state, std::optional<std::string> reason);
  void ledger(const std::string& json);
  void drop_ledger_events();
  // Writes bodies.zst and bodies.index from the bodies given so far and
  // closes the database.
  void finish();

  sql::Db& db() { return db_; }

 private:
  zelto::testing::ScratchDir scratch_;
  sql::Db db_;
  std::vector<std::pair<std::string, std::string>> bodies_;
};

}  // namespace zelto::diagnose::testing
