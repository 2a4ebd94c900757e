// The day's pull of a site (two live insights questions, then the AI
// Visibility tables) and the pull of every connected project.
#include "clarity.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/json_parse.h"

namespace zelto::clarity {

namespace {

constexpr const char* NO_BOTS =
    "no AI bot requests (Bot Activity needs a CDN connected in Clarity, Settings, AI Visibility)";
constexpr const char* NO_CITED = "no page cited in AI answers in these 28 days";

// The record must have a "key" member, because indexing a const object needs the key to exist;
// tokens() returns no record without one. A key that is not text is used in its JSON form.
std::string key_of(const Json& record) {
  const Json& k = record["key"];
  return k.is_string() ? k.get<std::string>() : dumps(k);
}

}  // namespace

// The steps run from cheap to costly: a missing token or a pull already made today ends the call
// before any question is asked. `force` skips just the second of these checks.
Json pull(std::string_view host, bool force) {
  std::string site = bare(host);
  auto token = token_for(host);
  if (!token) {
    throw ClarityError("No Clarity project is connected for " + site +
                       " (Settings, Connections, Microsoft Clarity).");
  }
  if (!force && pulled_today(host)) {
    return Json{{"ok", true}, {"host", site}, {"already", true}};
  }
  // A site with no day files yet starts with three days in one answer; later pulls ask for one.
  int days = day_files(host).empty() ? 3 : 1;
  std::string key = key_of(*token);
  Json answer = ask(key, days);
  Json devanswer = nullptr;
  // The answer by device is an extra. If it fails with a ClarityError, devanswer stays null and
  // the page answer is still kept, whereas a failure of the first question ends the pull with
  // nothing kept.
  try {
    devanswer = ask(key, days, {"URL", "Device"});
  } catch (const ClarityError&) {
  }
  Json record = keep(host, answer, days, 0, "api", devanswer);
  Json ai = ai_pull(host, key);
  return Json{{"ok", true},
              {"host", site},
              {"pages", record["pages"].size()},
              {"days", days},
              {"capped", record["capped"]},
              {"ai", ai}};
}

Json pull_all() {
  Json out = Json::array();
  for (const Json& t : tokens()) {
    // A token stored without a site, such as a bare one that tokens() wraps with an empty host,
    // cannot be pulled and is left out of the result.
    std::string host =
        t.contains("host") && t["host"].is_string() ? t["host"].get<std::string>() : "";
    if (host.empty()) continue;
    try {
      out.push_back(pull(host));
    } catch (const ClarityError& e) {
      // One project's ClarityError becomes its entry and the loop goes on; an exception of another
      // type ends the whole run.
      out.push_back(Json{{"ok", false}, {"host", host}, {"error", e.what()}});
    }
  }
  return out;
}

std::vector<Json> ai_rows(const std::string& key, const std::string& path, const Json& filters) {
  std::vector<Json> rows;
  // Reads at most AI_PAGES pages of 100 rows, so a longer list is cut there without an error.
  for (int i = 0; i < AI_PAGES; ++i) {
    Json body = {{"filters", filters}, {"skip", i * 100}, {"limit", 100}, {"timeZone", "UTC"}};
    Json page = ai_post(key, path, body);
    for (const Json& item : page) {
      if (item.is_object()) rows.push_back(item);
    }
    // Tests the page's size, not the rows kept, as items that are not objects are dropped. With
    // 250 rows the skips are 0, 100 and 200, and the 50 of the last page end the loop.
    if (page.size() < 100) break;
  }
  return rows;
}

Json ai_pull(std::string_view host, const std::string& key, int days) {
  // Cut to whole seconds, to agree with the fixed ".000" in the formats below.
  double end = static_cast<double>(static_cast<long long>(now()));
  double start = end - days * 86400.0;
  std::string s = format_utc(start, "%Y-%m-%dT%H:%M:%S.000Z");
  std::string e = format_utc(end, "%Y-%m-%dT%H:%M:%S.000Z");
  Json said = Json::object();
  std::vector<Json> cited, bots;
  // The two questions are caught apart, so one can fail and the other's rows still count. The
  // reason goes into `said`, and the record is written either way.
  try {
    cited = ai_rows(key, "/citations/pages", {{"date", {{"start", s}, {"end", e}}}});
  } catch (const ClarityError& err) {
    said["citations"] = err.what();
  }
  try {
    // This question gets its times without the ".000Z" ending; the first 19 characters run up to
    // the seconds.
    bots = ai_rows(
        key, "/bot-activity/paths",
        {{"date", {{"start", s.substr(0, 19)}, {"end", e.substr(0, 19)}}}, {"botType", "AIBots"}});
  } catch (const ClarityError& err) {
    said["bots"] = err.what();
  }
  // An empty list is explained only if no error was noted, so the real reason for a failure is not
  // overwritten.
  if (bots.empty() && !said.contains("bots")) said["bots"] = NO_BOTS;
  if (cited.empty() && !said.contains("citations")) said["citations"] = NO_CITED;
  Json parsed = ai_parse(Json(cited), Json(bots));
  Json record = {{"pulled_at", now()},       {"from", s.substr(0, 10)}, {"to", e.substr(0, 10)},
                 {"cited", parsed["cited"]}, {"bots", parsed["bots"]},  {"said", said}};
  std::filesystem::path dir = arch_dir(host);
  std::filesystem::create_directories(dir);
  write_atomic(dir / "ai.json", dumps(record));
  return Json{{"cited", parsed["cited"].size()}, {"bots", parsed["bots"].size()}, {"said", said}};
}

// A missing file and one that does not parse both give an empty object, so callers need no error
// path for them.
Json ai_kept(std::string_view host) {
  std::string text;
  if (!try_read_file(arch_dir(host) / "ai.json", text)) return Json::object();
  Json v = try_parse_json(text);
  return v.is_discarded() ? Json::object() : v;
}

}  // namespace zelto::clarity
