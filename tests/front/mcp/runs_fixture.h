// A runs folder laid out by hand for the MCP server's tests: run folders
// with a crawl database holding the tables the read tools read, and the
// ledger, ticket and alert files beside it.
//
//   RunsFolder runs("read-tools");
//   Crawl& c = runs.crawl("shop.test-2026");        // settings start/mode/started_at
//   c.response("https://shop.test/a", 200, "text/html", "A");
//   c.save();
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/sqlite.h"

namespace zelto::mcp_test {

namespace fs = std::filesystem;

class RunsFolder {
 public:
  explicit RunsFolder(const std::string& name);
  ~RunsFolder();
  fs::path root;  // holds runs/ and data/
  fs::path runs() const { return root / "runs"; }
  fs::path data() const { return root / "data"; }

  // A run folder with its crawl database and the base tables (settings,
  // urls, responses, links) created; `started_at` "" leaves it out.
  fs::path crawl(const std::string& id, const std::string& start, const std::string& mode,
                 const std::string& started_at);
  sql::Db open(const std::string& id) const;
  void write(const std::string& id, const std::string& rel, const std::string& text) const;
};

// The later steps' tables, as the audit, ticket builder, renderer and
// change alerts create them.
void add_check_tables(sql::Db& db);
void add_ticket_tables(sql::Db& db);
void add_render_table(sql::Db& db);
void add_alert_table(sql::Db& db);

}  // namespace zelto::mcp_test
