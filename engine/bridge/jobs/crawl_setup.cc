#include "crawl_setup.h"

#include "core/files.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/sqlite.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

constexpr const char* SETUP_RECORD = "setup.json";
constexpr const char* KEPT = "kept";

std::string setting(sql::Db& db, const char* key) {
  auto row = db.query_one("SELECT value FROM settings WHERE key=?", {std::string(key)});
  return row ? (*row)[0].as_text() : "";
}

// The identity a crawl from before the record wrote into its settings.
Words identity_of(const fs::path& run_dir) {
  Words out;
  try {
    sql::Db db(run_dir / "crawl.sqlite", {.read_only = true, .create = false});
    const std::string agent = setting(db, "agent");
    if (!agent.empty()) out.push_back("--agent=" + agent);
    const std::string ua = setting(db, "user_agent");
    if (agent == "custom" && !ua.empty()) out.push_back("--ua=" + ua);
    if (setting(db, "fetch") == "chrome") out.push_back("--chrome");
  } catch (const std::exception&) {
    // A crawl database that cannot be read keeps nothing; the resume then
    // fails on it with its own sentence.
  }
  return out;
}

}  // namespace

Words stored_setup(const fs::path& run_dir) {
  std::string text;
  if (!try_read_file(run_dir / SETUP_RECORD, text)) return identity_of(run_dir);
  Json record = try_parse_json(text);
  if (!record.is_object() || !record.contains(KEPT) || !record[KEPT].is_array())
    return identity_of(run_dir);
  Words out;
  for (const Json& w : record[KEPT])
    if (w.is_string() && w.get<std::string>().starts_with("--"))
      out.push_back(w.get<std::string>());
  return out;
}

void store_setup(const fs::path& run_dir, const Words& kept) {
  Json record = Json::object();
  record[KEPT] = kept;
  write_atomic(run_dir / SETUP_RECORD, dumps(record) + "\n");
}

}  // namespace zelto::bridge
