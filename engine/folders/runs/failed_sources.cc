// The outside sources whose read failed on a crawl, from what each source
// wrote of itself in the crawl's settings, and the counted checks each left
// not checkable: those whose own reason says they waited for that failure,
// by holding the source's sentence or by naming its failure. A check of the
// same source not checkable for another reason (no prompts given, an export
// not added) is none of the failure's: its reason says what it lacks. A
// source that is not connected is no failure: its checks say what to
// connect.
#include <map>
#include <set>

#include "core/json.h"
#include "core/regex.h"
#include "core/text.h"
#include "folders/check_library/check_library.h"
#include "runs.h"

namespace zelto::runs {

namespace {

struct Source {
  const char* word;
  const char* name;
  const char* status;  // the setting the source writes its outcome in
  const char* parts;   // the setting listing the parts that failed, or ""
  // The setting a failed read of it keeps its line in, or "" for a source
  // that keeps none (its line says its failure).
  const char* failure;
  const char* need;  // the check library's need of the checks that read it
  // How the reason of a check of that need names the source's failure
  // when it does not hold the source's sentence.
  const char* named;
  // Whether its checks say, in what the audit kept of their reads, that
  // its failure left them waiting: on a crawl whose audit kept them, no
  // sentence of theirs is read for it.
  bool told_by_reads = false;
};

// In the order the crawl reads them; the Chrome UX Report is read by the
// Lighthouse step (its checks are Lighthouse's, which an unrun Lighthouse
// leaves too).
constexpr Source SOURCES[] = {
    {"gsc", "Google Search Console", "source_gsc", "source_gsc_failed", "source_gsc_read_failed",
     "google", "search console refused|url inspection failed|\\bgsc data\\b"},
    {"ga4", "Google Analytics 4", "source_ga4", "source_ga4_failed", "source_ga4_read_failed",
     "google", "ga4 refused|\\bga4 data\\b"},
    {"bing", "Bing Webmaster Tools", "source_bing", "", "source_bing_read_failed", "bing",
     "bing webmaster(?! tools ai performance)|\\bbing data\\b"},
    {"clarity", "Microsoft Clarity", "source_clarity", "", "source_clarity_read_failed", "clarity",
     "microsoft clarity", true},
    {"feed", "Product feed", "source_feed", "", "", "decision", "product feed"},
    {"entities", "Google Natural Language entities", "source_entities", "", "", "entities",
     "natural language"},
    {"dataforseo", "DataForSEO", "source_dataforseo", "", "", "dataforseo",
     "dataforseo (gave no answer|answered none)"},
    {"dataforseo_ai", "DataForSEO's AI answers", "source_dataforseo_ai", "", "", "dataforseo",
     "ai answers \\(not checkable"},
    {"crux", "Chrome UX Report", "crux_failed", "", "", "lighthouse", "crux|chrome ux report"},
    {"logs", "Server log", "source_logs", "", "source_logs_read_failed", "log", "server log"},
};

// The openings of a status text that says the read failed.
constexpr const char* FAILED_OPENINGS[] = {"the read failed", "the last read failed",
                                           "failed: ", "the chrome ux report read failed"};
// Said inside a status text of a read that brought only part of its data
// (the whole text says what it brought and what failed), and of a
// DataForSEO run none of whose calls was answered (its failure is said
// from there on: the summary before it counts nothing read).
struct Inside {
  const char* text;
  bool from_here;
};
constexpr Inside FAILED_INSIDE[] = {{"; the last read failed (", false},
                                    {"; dataforseo answered none of the ", true}};

// Whether the status text opens with its failure: the read failed whole,
// and its sentence is what every check that waited for it holds.
bool failed_whole(const std::string& status) {
  const std::string low = lower(status);
  for (const char* o : FAILED_OPENINGS)
    if (low.starts_with(o)) return true;
  return false;
}

// The status text's failure, or "" when it says none.
std::string failure_said(const std::string& status) {
  if (failed_whole(status)) return status;
  const std::string low = lower(status);
  for (const Inside& i : FAILED_INSIDE) {
    const std::size_t at = low.find(i.text);
    if (at != std::string::npos) return i.from_here ? status.substr(at + 2) : status;
  }
  return "";
}

std::string setting_of(const Settings& settings, const char* key) {
  auto it = settings.find(key);
  return it == settings.end() ? std::string() : it->second;
}

// A source's failure: its sentence, whether the read failed whole (the
// sentence every check that waited for it holds), and the names of the
// parts that failed when it failed in part, with each part's own word
// (its key in source_<word>_parts: "inspection"), which a reader matches
// where the name is only for showing.
struct Failure {
  std::string said;
  bool whole = false;
  std::vector<std::string> parts;
  std::vector<std::string> part_words;
  std::vector<std::string> reasons;  // each failed part's reason, as a check's may hold it
};

// The parts of a source whose read failed, as the read kept each part's
// outcome (the setting source_<word>_parts: {part: {"name", "outcome",
// "reason"}}); an empty list for a crawl read before parts kept theirs.
struct FailedPart {
  std::string word, name, reason;
};
// The outcomes the source's read kept of its parts, null for a crawl read
// before parts kept theirs (or a setting another writer damaged).
Json kept_parts(const Settings& settings, const Source& s) {
  const std::string text =
      setting_of(settings, ("source_" + std::string(s.word) + "_parts").c_str());
  if (text.empty()) return nullptr;
  try {
    Json parts = loads(text);
    return parts.is_object() ? parts : Json(nullptr);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The words of a setting that lists them between commas ("page-device,inspection").
std::vector<std::string> listed_words(std::string_view listed) {
  std::vector<std::string> out;
  while (!listed.empty()) {
    const std::size_t comma = listed.find(',');
    if (comma != 0) out.emplace_back(listed.substr(0, comma));
    listed = comma == std::string_view::npos ? "" : listed.substr(comma + 1);
  }
  return out;
}

std::vector<FailedPart> failed_parts(const Settings& settings, const Source& s) {
  std::vector<FailedPart> out;
  const Json parts = kept_parts(settings, s);
  if (!parts.is_object()) return out;
  for (const auto& [word, p] : parts.items()) {
    if (!p.is_object()) continue;
    const std::string outcome = p.value("outcome", std::string());
    if (outcome != "failed" && outcome != "kept") continue;
    out.push_back({word, p.value("name", word), p.value("reason", std::string())});
  }
  // A step that lists its failure by name alone (the status of listed
  // pages when its time ran out) is named as it lists itself.
  if (out.empty() || !*s.parts) return out;
  for (const std::string& word : listed_words(setting_of(settings, s.parts)))
    if (!parts.contains(word)) out.push_back({word, word, ""});
  return out;
}

// The source's failure when its read failed in whole or in part; an empty
// sentence when it did not fail (or was never read). A read that keeps its
// failure (`failure`) is told by it, whatever a kept file's import added to
// the source's line ("the read failed: ...; imported from bing-ai.csv: ...").
// Lists the failed parts in the failure's sentence and its parts.
void name_parts(Failure& out, const std::string& status, const std::vector<FailedPart>& parts) {
  std::string listed;
  for (const FailedPart& p : parts) {
    listed += (listed.empty() ? "" : ", ") + p.name +
              (p.reason.empty() ? std::string() : " (" + p.reason + ")");
    out.parts.push_back(p.name);
    out.part_words.push_back(p.word);
    if (!p.reason.empty()) out.reasons.push_back(p.reason.substr(0, p.reason.find(';')));
  }
  out.said =
      (out.said.empty() ? status + "; " : out.said + "; ") + "the parts that failed: " + listed;
}

// The failure of a source that keeps no failed read's line but kept each
// part's outcome: told by the parts alone, failed whole when every part
// it read failed and its status text says a failure. That text only words
// the failure, and names the parts that failed unless it failed whole.
Failure failure_of_parts(const Settings& settings, const Source& s, const Json& parts) {
  Failure out;
  const std::vector<FailedPart> failed = failed_parts(settings, s);
  if (failed.empty()) return out;
  const std::string status = setting_of(settings, s.status);
  out.said = failure_said(status);
  // A read that failed whole says so (a part may have failed in part),
  // and says it all.
  out.whole = failed.size() == parts.size() && !out.said.empty();
  if (!out.whole) name_parts(out, status, failed);
  return out;
}

Failure failure_of(const Settings& settings, const Source& s) {
  if (!*s.failure) {
    const Json parts = kept_parts(settings, s);
    if (parts.is_object()) return failure_of_parts(settings, s, parts);
  }
  const std::string status = setting_of(settings, s.status);
  const std::string kept = *s.failure ? setting_of(settings, s.failure) : "";
  Failure out{kept.empty() ? failure_said(status) : kept, !kept.empty() || failed_whole(status)};
  std::string& said = out.said;
  // An imported export lists the parts no export of it holds (Search
  // Console's URL Inspection): nothing was read that could fail.
  if (kept.empty() && lower(status).starts_with("imported from ")) return out;
  // A read that failed whole says it all; a read that failed in part
  // names each part that failed with its reason.
  const std::vector<FailedPart> kept_parts =
      out.whole ? std::vector<FailedPart>() : failed_parts(settings, s);
  if (!kept_parts.empty()) {
    name_parts(out, status, kept_parts);
    return out;
  }
  // A read from before parts kept their outcomes lists its failed parts
  // by word alone.
  out.part_words = listed_words(*s.parts ? setting_of(settings, s.parts) : "");
  if (!out.part_words.empty()) {
    std::string listed;
    for (const std::string& word : out.part_words) listed += (listed.empty() ? "" : ", ") + word;
    said = (said.empty() ? status + "; " : said + "; ") + "the parts that failed: " + listed;
  }
  return out;
}

// A counted check that did not run: its reason and the library's need.
struct NotRun {
  std::string id, needs, need;
};

// The counted checks that did not run, each with its reason and need.
std::vector<NotRun> not_run_checks(sql::Db& db) {
  std::vector<NotRun> out;
  if (!db.has_table("checks_run")) return out;
  const Json counted = library::counted_checks(db);
  const library::Library& lib = library::shared();
  std::set<std::string> seen;
  for (const sql::Row& row :
       db.query("SELECT check_id, needs FROM checks_run WHERE state='cant' ORDER BY check_id")) {
    const std::string id = lib.primary(row[0].as_text());
    auto at = counted.find(id);
    if (at == counted.end() || *at != "not_run" || !seen.insert(id).second) continue;
    out.push_back({id, row[1].is_null() ? "" : row[1].as_text(),
                   lib.entry(id).value("needs", std::string())});
  }
  return out;
}

// The counted checks each source's failed part left judged in part (on
// the pages it was read for), by source word, as the audit kept them.
std::map<std::string, std::set<std::string>> judged_in_part(sql::Db& db,
                                                            const library::Reads& reads) {
  std::map<std::string, std::set<std::string>> out;
  if (!db.has_table("checks_run") || !reads.kept()) return out;
  const Json counted = library::counted_checks(db, library::shared());
  for (const auto& [id, parts] : reads.source_parts()) {
    auto state = counted.find(id);
    if (state == counted.end() || *state == "not_run") continue;
    for (const std::string& part : parts) {
      const std::string source = library::words_of_part(part).first;
      if (!source.empty()) out[source].insert(id);
    }
  }
  return out;
}

}  // namespace

Json failed_sources(sql::Db& db, const Settings& settings) {
  Json out = Json::array();
  std::vector<std::pair<const Source*, Failure>> failed;
  const Source* parent = nullptr;
  for (const Source& s : SOURCES) {
    // DataForSEO's AI answers are a part of DataForSEO: its own failure,
    // or the outcome it kept of that part, says theirs.
    const std::string word = s.word;
    if (parent && word.starts_with(std::string(parent->word) + "_")) continue;
    parent = nullptr;
    if (!failed.empty() && word.starts_with(std::string(failed.back().first->word) + "_")) continue;
    if (kept_parts(settings, s).is_object()) parent = &s;
    Failure f = failure_of(settings, s);
    if (!f.said.empty()) failed.emplace_back(&s, std::move(f));
  }
  if (failed.empty()) return out;
  std::vector<Regex> named;
  for (const auto& f : failed) named.emplace_back(f.first->named, Regex::IGNORECASE);
  std::map<std::string, std::vector<std::string>> left;
  const library::Reads reads = library::reads_of(db);
  const std::map<std::string, std::set<std::string>> waited = reads.source_parts();
  // A source told by its checks' reads is not found in a sentence.
  auto by_sentence = [&](std::size_t i) {
    return !reads.kept() || !failed[i].first->told_by_reads;
  };
  for (const NotRun& check : not_run_checks(db)) {
    // The failed source a part of which the audit kept as what the check
    // waited for.
    const Source* owner = nullptr;
    if (auto at = waited.find(check.id); at != waited.end()) {
      for (std::size_t i = 0; !owner && i < failed.size(); ++i)
        for (const std::string& part : at->second)
          if (library::words_of_part(part).first == failed[i].first->word) owner = failed[i].first;
    }
    // Else the failed source whose own sentence the check's reason holds (a
    // check says the failure of the source it reads, whatever the library
    // files it under), else the one of the check's need its reason names.
    for (std::size_t i = 0; !owner && i < failed.size(); ++i) {
      const auto& [s, f] = failed[i];
      if (by_sentence(i) && f.whole &&
          check.needs.find(f.said.substr(0, f.said.find(';'))) != std::string::npos)
        owner = s;
    }
    // Else the one a failed part's reason the check's reason holds.
    for (std::size_t i = 0; !owner && i < failed.size(); ++i) {
      if (!by_sentence(i)) continue;
      for (const std::string& reason : failed[i].second.reasons)
        if (check.needs.find(reason) != std::string::npos) owner = failed[i].first;
    }
    for (std::size_t i = 0; !owner && i < failed.size(); ++i) {
      if (by_sentence(i) && check.need == failed[i].first->need && named[i].search(check.needs))
        owner = failed[i].first;
    }
    if (owner) left[owner->word].push_back(check.id);
  }
  const std::map<std::string, std::set<std::string>> in_part = judged_in_part(db, reads);
  for (const auto& [s, f] : failed) {
    Json checks = Json::array();
    for (const std::string& id : left[s->word]) checks.push_back(id);
    // The source's own parts, and those of a source that is a part of it
    // (DataForSEO's AI answers).
    std::set<std::string> parted;
    for (const auto& [source, ids] : in_part)
      if (source == s->word || source.starts_with(std::string(s->word) + "_"))
        parted.insert(ids.begin(), ids.end());
    Json part_checks = Json::array();
    for (const std::string& id : parted) part_checks.push_back(id);
    Json entry{{"source", s->word}, {"name", s->name},  {"said", f.said},
               {"whole", f.whole},  {"checks", checks}, {"in_part", part_checks}};
    if (!f.parts.empty()) entry["parts"] = f.parts;
    if (!f.part_words.empty()) entry["part_words"] = f.part_words;
    out.push_back(std::move(entry));
  }
  return out;
}

// Whether a source's status says the crawl never read it: not connected
// ("not connected: … was not read: …"), or left by a stop ("… was not
// read: the crawl was stopped …").
bool said_unread(const std::string& status) {
  const std::string low = lower(status);
  return low.starts_with("not connected") || low.find(" was not read: ") != std::string::npos;
}

Json sources_read(const Settings& settings) {
  Json out = Json::array();
  for (const Source& s : SOURCES) {
    const std::string status = setting_of(settings, s.status);
    if (!status.empty() && !said_unread(status)) out.push_back(s.word);
  }
  return out;
}

std::string failed_source_words(const Json& failed) {
  const std::string name = failed.value("name", std::string());
  std::string said = failed.value("said", std::string());
  while (!said.empty() && said.back() == '.') said.pop_back();
  std::string out = name + " failed: " + said;
  const Json checks = failed.value("checks", Json::array());
  const Json in_part = failed.value("in_part", Json::array());
  if (checks.empty() && in_part.empty()) return out + "; no check was left without it.";
  auto listed = [](const Json& ids) {
    std::string text;
    for (const Json& id : ids) text += (text.empty() ? "" : ", ") + id.get<std::string>();
    return text;
  };
  auto counted = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " check" : " checks"); };
  if (!checks.empty())
    out += "; it left " + counted(checks.size()) + " not checkable: " + listed(checks);
  if (!in_part.empty())
    out += std::string(checks.empty() ? "; it left " : "; and ") + counted(in_part.size()) +
           " judged in part, on the pages it was read for: " + listed(in_part);
  return out + ".";
}

}  // namespace zelto::runs
