// The frame of a diagnosis: the facts, the answer record and the order of
// the tests.
#include "facts.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "diagnose.h"
#include "folders/bodies/bodies.h"
#include "folders/runs/runs.h"

namespace zelto::diagnose {

namespace fs = std::filesystem;

namespace {

constexpr char kDefaultAgent[] = "zeltobot";

// Surrounding space is allowed, but the whole remaining text must be the number: "3 rps" throws.
// The message quotes the setting as stored, not the stripped text.
double parse_rps(const std::string& text) {
  std::string trimmed = strip(text);
  errno = 0;
  char* end = nullptr;
  double value = std::strtod(trimmed.c_str(), &end);
  // The empty text needs its own test: strtod then stops at the start, which is also the end, and
  // the second condition alone would accept it as 0.
  if (trimmed.empty() || end != trimmed.c_str() + trimmed.size()) {
    throw ParseError("The crawl speed setting rps (\"" + text +
                     "\") is not a number, so this crawl cannot be diagnosed; an imported crawl "
                     "has no crawl speed.");
  }
  return value;
}

std::string status_key(const std::optional<std::int64_t>& code) {
  return code ? std::to_string(*code) : "None";
}

// A status stored as a real is cut to a whole number, so 429.0 counts as 429; null stays nullopt
// and is kept apart from every code.
std::optional<std::int64_t> status_of(const sql::Value& v) {
  if (v.is_null()) return std::nullopt;
  if (v.is_int()) return v.as_int();
  return static_cast<std::int64_t>(v.as_real());
}

void read_settings(Facts& f) {
  for (const auto& row : f.db->query("SELECT key, value FROM settings")) {
    f.st[row[0].as_text()] = row[1];
  }
}

void read_ledger(Facts& f) {
  fs::path file = fs::path(f.run) / "ledger.json";
  // A missing ledger is no error: f.led stays unset and diagnose() answers "finished" with false.
  if (!fs::exists(file)) return;
  std::string bytes = read_file(file);
  if (!is_valid_utf8(bytes)) {
    throw ParseError("The ledger " + file.string() + " is not UTF-8 text.");
  }
  f.led = loads(bytes);
}

void read_counts(Facts& f) {
  for (const auto& row : f.db->query("SELECT state, reason, count(*) FROM urls GROUP BY 1, 2")) {
    std::string reason = row[1].is_null() ? "" : row[1].as_text();
    // SQL groups a null reason and an empty one separately, but both become "" here, so the counts
    // must be added and not assigned. state_count("queued", "") relies on this folding.
    f.states[{row[0].as_text(), reason}] += row[2].as_int();
  }
  for (const auto& [key, count] : f.states) {
    f.total += count;
    if (key.first == "fetched") f.fetched += count;
  }
  for (const auto& row : f.db->query("SELECT status, count(*) FROM responses GROUP BY 1")) {
    // Added for a like reason: status_of() can bring two groups, such as 200 and 200.5, to one
    // key.
    f.status[status_of(row[0])] += row[1].as_int();
  }
  // The trailing % also accepts a type with parameters, such as "text/html; charset=utf-8";
  // SQLite's LIKE ignores ASCII case by default, and a null type never matches.
  f.html200 = f.db->scalar(
                      "SELECT count(*) FROM responses WHERE status=200 AND content_type LIKE "
                      "'text/html%'")
                  .as_int();
}

// Needs read_settings() to have filled f.st. An absent, null or empty setting takes the default:
// 3.0 for the speed, kDefaultAgent for the agent, an empty record for the options.
void read_settings_facts(Facts& f) {
  std::string rps = f.setting_or_empty("rps");
  f.rps = rps.empty() ? 3.0 : parse_rps(rps);
  std::string agent = f.setting_or_empty("agent");
  f.agent = agent.empty() ? kDefaultAgent : agent;
  std::string render = f.setting_or_empty("render");
  // Any value other than empty, "no" or "off" counts as rendering.
  f.rendered = !(render.empty() || render == "no" || render == "off");
  std::string options = f.setting_or_empty("crawl_options");
  f.opts = options.empty() ? Json::object() : loads(options);
}

// The run list's entry of the crawl, or null when it cannot be read.
Json read_entry(const std::string& run) {
  // A failure here must not cost the whole diagnosis. With a null entry, add_cut_short_problem()
  // and add_gave_up_problem() return at once and the other tests still run.
  try {
    return runs::crawl_entry(std::filesystem::path(run));
  } catch (const std::exception&) {
    return nullptr;
  }
}

Json numbers(const Facts& f) {
  std::map<std::string, std::int64_t> by_text;
  for (const auto& [code, count] : f.status) by_text[status_key(code)] += count;
  Json statuses = Json::object();
  for (const auto& [text, count] : by_text) statuses[text] = count;
  Json n = Json::object();
  n["urls_known"] = f.total;
  n["fetched"] = f.fetched;
  n["html_200"] = f.html200;
  n["statuses"] = statuses;
  n["queued_not_fetched"] = f.state_count("queued", "");
  n["rps"] = f.rps;
  n["agent"] = f.agent;
  n["rendering"] = f.rendered ? "on" : "off";
  return n;
}

}  // namespace

// sqlite_master also lists indexes and views, so a match proves only that the name exists in the
// database.
bool Facts::has(const std::string& name) const {
  return db->query_one("SELECT 1 FROM sqlite_master WHERE name=?", {name}).has_value();
}

void Facts::add(std::string kind, std::string what, Json evidence, Json change,
                std::string where_in_the_window) {
  Json problem = Json::object();
  problem["kind"] = std::move(kind);
  problem["what"] = std::move(what);
  problem["evidence"] = std::move(evidence);
  problem["change"] = std::move(change);
  problem["where_in_the_window"] = std::move(where_in_the_window);
  out["problems"].push_back(std::move(problem));
}

std::optional<std::string> Facts::setting(const std::string& key) const {
  auto it = st.find(key);
  if (it == st.end() || it->second.is_null()) return std::nullopt;
  return it->second.as_text();
}

std::string Facts::setting_or_empty(const std::string& key) const {
  return setting(key).value_or("");
}

// The code is looked up as a filled optional, so responses with a null status are never part of
// the result.
std::int64_t Facts::status_count(std::int64_t code) const {
  auto it = status.find(code);
  return it == status.end() ? 0 : it->second;
}

std::int64_t Facts::state_count(const std::string& state, const std::string& reason) const {
  auto it = states.find({state, reason});
  return it == states.end() ? 0 : it->second;
}

Json setting_json(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Judged by the JSON type and not by the text: the number 0 is absent, but the string "0" is
// present because it is not empty.
bool present(const Json& value) {
  if (value.is_null()) return false;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0.0;
  if (value.is_string() || value.is_array() || value.is_object()) return !value.empty();
  return true;
}

// A missing key and a stored null look the same to the caller; only a value that is no record
// throws.
Json member(const Json& record, const std::string& key) {
  if (!record.is_object()) {
    throw ParseError("A record was expected where the crawl stored " + dumps(record) + ".");
  }
  auto it = record.find(key);
  return it == record.end() ? Json(nullptr) : *it;
}

// The order matters: settings and counts come before numbers() and the tests that use them,
// "problems" is set before any test appends to it, and f.entry is read before
// add_cut_short_problem() and add_gave_up_problem(). f.db points at the local db, so Facts must
// not outlive this call.
Json diagnose(const std::string& run, std::int64_t sample) {
  sql::Db db = bodies::ro(run);
  Facts f;
  f.run = run;
  f.sample = sample;
  f.db = &db;
  read_settings(f);
  read_ledger(f);
  read_counts(f);
  read_settings_facts(f);
  f.out = Json::object();
  f.out["site"] = setting_json(f.setting("start"));
  f.out["finished"] = f.led.has_value();
  f.out["numbers"] = numbers(f);
  f.out["problems"] = Json::array();
  add_access_problems(f);
  add_javascript_problem(f);
  f.entry = read_entry(f.run);
  add_cut_short_problem(f);
  add_gave_up_problem(f);
  add_failed_source_problems(f);
  add_unread_pages_problem(f);
  add_scope_problem_and_verdict(f);
  db.close();
  // A member of a local is not moved on return by itself; the explicit move avoids copying the
  // whole answer.
  return std::move(f.out);
}

}  // namespace zelto::diagnose
