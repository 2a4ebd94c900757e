// Chrome UX Report field data: the 75th percentiles of phones for the
// site's origin and the audited pages, from the API's record query or from
// answers saved from it.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "core/clock.h"
#include "core/endpoints.h"
#include "core/files.h"
#include "core/percent.h"
#include "core/text.h"
#include "core/url_split.h"
#include "lighthouse.h"
#include "sources/client/client.h"
#include "sources/client/source_store.h"

namespace zelto::lighthouse {

namespace {

const char* const QUERY_PATH = "/v1/records:queryRecord";
const char* const PHONE = "PHONE";
constexpr double kCallLimit = 20;  // seconds for one query
constexpr std::size_t kFailureText = 80;
const char* const ROW_SQL = "INSERT OR REPLACE INTO crux VALUES(?,?,?,?,?,?)";

// The parts of a read, by the kind of record each asks for: the word its
// outcome is kept under and its name.
struct Part {
  const char* kind;  // "origin" or "url"
  const char* word;
  const char* name;
  const char* addresses;  // what the part's addresses are called
};
constexpr Part PARTS[] = {
    {"origin", "origin", "the origin's field data", "origin"},
    {"url", "pages", "the pages' field data", "pages"},
};

bool empty_value(const Json& v) {
  if (v.is_null()) return true;
  if (v.is_boolean()) return !v.get<bool>();
  if (v.is_number()) return v.get<double>() == 0;
  if (v.is_string()) return v.get_ref<const std::string&>().empty();
  return v.empty();
}

// A member that must be an object when it is there at all.
Json object_or_empty(const Json& parent, const char* key, const std::string& where) {
  if (!parent.is_object() || !parent.contains(key)) return Json::object();
  const Json& v = parent[key];
  if (v.is_object()) return v;
  throw Error("The saved Chrome UX Report answer " + where + " has a \"" + key +
              "\" member that is not an object: save the API's answer again, unchanged.");
}

// A key or form factor must be storable text (or a plain number).
std::string text_member(const Json& v, const std::string& where) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_object() || v.is_array())
    throw Error("The saved Chrome UX Report answer " + where +
                " names its key with a list or an object: save the API's answer again, "
                "unchanged.");
  return v.is_null() ? "" : dumps(v);
}

}  // namespace

Json p75s(const Json& answer) {
  Json out = Json::object();
  if (!answer.is_object()) return out;
  const Json record =
      answer.contains("record") && answer["record"].is_object() ? answer["record"] : Json::object();
  if (!record.contains("metrics") || empty_value(record["metrics"])) return out;
  const Json& metrics = record["metrics"];
  if (!metrics.is_object())
    throw Error("The Chrome UX Report answer's \"metrics\" member is not an object.");
  for (const auto& [name, m] : metrics.items()) {
    if (!m.is_object())
      throw Error("The Chrome UX Report metric \"" + name + "\" is not an object.");
    Json p = m.contains("percentiles") ? m["percentiles"] : Json();
    if (!empty_value(p) && !p.is_object())
      throw Error("The Chrome UX Report metric \"" + name +
                  "\" has percentiles that are not an object.");
    out[name] = p.is_object() && p.contains("p75") ? p["p75"] : Json();
  }
  return out;
}

std::int64_t saved_crux(sql::Db& db, const std::filesystem::path& folder) {
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    names.push_back(entry.path().filename().string());
  if (ec)
    throw Error("The folder of saved Chrome UX Report answers " + folder.string() +
                " cannot be listed (" + ec.message() +
                "): check the path given to --crux-responses.");
  std::sort(names.begin(), names.end());
  std::int64_t n = 0;
  std::set<std::string> imported;  // the kinds of record the answers held
  for (const std::string& name : names) {
    if (name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
    const std::filesystem::path file = folder / name;
    const std::string where = file.string();
    Json answer;
    try {
      answer = loads(read_file(file));
    } catch (const ParseError& e) {
      throw Error("The saved Chrome UX Report answer " + where + " is not JSON (" + e.what() +
                  "): save the API's answer again, unchanged.");
    }
    if (!answer.is_object())
      throw Error("The saved Chrome UX Report answer " + where +
                  " is not a JSON object: save the API's answer again, unchanged.");
    const Json record = object_or_empty(answer, "record", where);
    const Json key = object_or_empty(record, "key", where);
    const bool by_url = key.contains("url");
    const std::string address = text_member(
        by_url ? key["url"] : (key.contains("origin") ? key["origin"] : Json("")), where);
    const std::string form =
        key.contains("formFactor") ? text_member(key["formFactor"], where) : PHONE;
    Json metrics;
    try {
      metrics = p75s(Json{{"record", record}});
    } catch (const Error& e) {
      throw Error(std::string(e.what()) + " (in " + where + ")");
    }
    db.execute(ROW_SQL, {address, by_url ? "url" : "origin", form, dumps(metrics), "ok", now()});
    imported.insert(by_url ? "url" : "origin");
    ++n;
  }
  sources::forget_parts(db, CRUX_SOURCE);
  for (const Part& p : PARTS)
    if (imported.count(p.kind))
      sources::part_outcome(db, CRUX_SOURCE, p.word, p.name, sources::part::IMPORTED);
  db.execute("INSERT OR REPLACE INTO settings VALUES('crux', 'saved answers')");
  db.execute("DELETE FROM settings WHERE key=?", {std::string(CRUX_FAILED)});
  db.commit();
  std::printf("%lld saved Chrome UX Report answers read from %s\n", static_cast<long long>(n),
              folder.string().c_str());
  std::fflush(stdout);
  return n;
}

std::string crux_address(const std::string& key) {
  return endpoint("CRUX") + QUERY_PATH + "?key=" + percent_encode(key, "/");
}

std::string origin_of(const std::string& start) {
  UrlSplit u = url_split(start);
  std::string host = u.netloc;
  // The origin is what the API is asked for and what the row stores: a
  // user or password written into the start address stays out of both.
  const auto at = host.rfind('@');
  if (at != std::string::npos) host = host.substr(at + 1);
  return ascii_lower(u.scheme) + "://" + host;
}

namespace {

// Whether the table holds field data read earlier for the key.
bool read_before(sql::Db& db, const std::string& key) {
  return db.query_one("SELECT 1 FROM crux WHERE key=? AND state='ok'", {key}).has_value();
}

// The addresses a run could not read, and how many of them keep the field
// data of an earlier read.
struct Unread {
  std::int64_t asked = 0, failed = 0, kept = 0;
  // Of each kind of record: addresses asked, failed and failed with field
  // data kept, and the first failure.
  struct Tally {
    std::int64_t asked = 0, failed = 0, kept = 0;
    std::string first;
  };
  std::map<std::string, Tally> of;
  std::string first;  // the first failure in words: "answered 500"
  bool refused = false;

  void note(const std::string& worded, bool refusal, bool kept_before) {
    if (failed++ == 0) first = worded;
    refused = refused || refusal;
    if (kept_before) ++kept;
  }
  // "the Chrome UX Report read failed for 3 of 4 addresses (the API
  // answered 500); they keep the field data of an earlier read", or what it
  // means for the checks.
  std::string said() const {
    std::string out = "the Chrome UX Report read failed for " + std::to_string(failed) + " of " +
                      std::to_string(asked) + " addresses (the API " + first + ")";
    if (refused) out += "; check the Chrome UX Report API key in Settings, Connections, Google";
    if (kept == failed) return out + "; they keep the field data of an earlier read";
    if (kept == 0) return out + "; the checks that need field data are not checkable on them";
    return out + "; " + std::to_string(kept) + (kept == 1 ? " keeps" : " keep") +
           " the field data of an earlier read, and the checks that need field data are not "
           "checkable on the others";
  }
};

// Keeps the outcome of each part the read asked for: read, failed, or kept
// when every address that failed keeps the field data of an earlier read.
void keep_outcomes(sql::Db& db, const Unread& unread) {
  sources::forget_parts(db, CRUX_SOURCE);
  for (const Part& p : PARTS) {
    auto t = unread.of.find(p.kind);
    if (t == unread.of.end()) continue;
    const Unread::Tally& n = t->second;
    if (n.failed == 0) {
      sources::part_outcome(db, CRUX_SOURCE, p.word, p.name, sources::part::READ);
      continue;
    }
    const std::string reason = "the API " + n.first + " for " + std::to_string(n.failed) + " of " +
                               std::to_string(n.asked) + " " + p.addresses;
    sources::part_outcome(db, CRUX_SOURCE, p.word, p.name,
                          n.kept == n.failed ? sources::part::KEPT : sources::part::FAILED, reason);
  }
}

}  // namespace

void crux(sql::Db& db, const std::string& key, const std::vector<std::string>& urls,
          const std::string& origin) {
  sources::Calls calls({.wait = kCallLimit, .tries = 1});
  const std::string address = crux_address(key);
  std::vector<std::pair<std::string, std::string>> queries{{"origin", origin}};
  for (const std::string& u : urls) queries.emplace_back("url", u);
  Unread unread;
  unread.asked = static_cast<std::int64_t>(queries.size());
  for (const auto& [kind, value] : queries) {
    Unread::Tally& tally = unread.of[kind];
    ++tally.asked;
    Json body = Json::object();
    body[kind] = value;
    body["formFactor"] = PHONE;
    Json metrics = Json::object();
    std::string state = "ok";
    std::string worded;  // a failure as the line says it
    std::optional<Json> answer = calls.json("crux", address, body);
    const Json code = answer ? sources::error_code(*answer) : Json("no answer");
    if (code.is_number_integer()) {
      state = code.get<int>() == 404 ? "no data" : "error " + std::to_string(code.get<int>());
      worded = code.get<int>() >= 500 ? "answered " + std::to_string(code.get<int>())
                                      : sources::failure_said(Json{{"code", code}});
    } else if (!code.is_null()) {
      const Json e = answer ? (*answer)["error"] : Json{{"code", code}};
      worded = sources::failure_said(e);
      std::string why = e.is_object() && e.contains("message") && e["message"].is_string()
                            ? e["message"].get<std::string>()
                            : text_member(code, "");
      state = "error: " + first_code_points(why, kFailureText);
    } else {
      try {
        metrics = p75s(*answer);
      } catch (const Error& e) {
        state = "error: " + first_code_points(e.what(), kFailureText);
        worded = sources::failure_said(Json{{"code", std::string(sources::WRONG_SHAPE)}});
      }
    }
    // A failed read never replaces field data read before: the row stays,
    // and the failure is said below and kept in the settings.
    if (state.rfind("error", 0) == 0) {
      const bool kept = read_before(db, value);
      unread.note(worded, state == "error 401" || state == "error 403", kept);
      if (tally.failed++ == 0) tally.first = worded;
      if (kept) ++tally.kept;
      if (kept) continue;
    }
    db.execute(ROW_SQL, {value, kind, PHONE, dumps(metrics), state, now()});
  }
  db.execute("INSERT OR REPLACE INTO settings VALUES('crux', 'yes')");
  keep_outcomes(db, unread);
  if (unread.kept > 0) {
    db.execute("INSERT OR REPLACE INTO settings VALUES(?, ?)",
               {std::string(CRUX_KEPT), unread.said()});
  } else {
    db.execute("DELETE FROM settings WHERE key=?", {std::string(CRUX_KEPT)});
  }
  if (unread.failed > 0) {
    db.execute("INSERT OR REPLACE INTO settings VALUES(?, ?)",
               {std::string(CRUX_FAILED), unread.said()});
  } else {
    db.execute("DELETE FROM settings WHERE key=?", {std::string(CRUX_FAILED)});
  }
  db.commit();
  if (unread.failed > 0) {
    // A note line, so the crawl job's end and the terminal's summary say
    // it, not only the crawl log.
    std::string line = unread.said() + ".";
    line[0] = 'T';
    std::printf("@NOTE\tcrux\t%s\n", line.c_str());
    std::fflush(stdout);
  }
}

}  // namespace zelto::lighthouse
