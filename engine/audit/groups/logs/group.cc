// The server log checks: the group's tables, its run over logs.json, and
// the two checks on the identity of AI crawlers.
#include <algorithm>
#include <filesystem>
#include <map>

#include "core/files.h"
#include "core/numbers.h"
#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "logs.h"

namespace zelto::checks::logs_group {

// Turns the stored analysis logs.json into results for the server log checks. run loads and
// validates the record, fills a LogInput with the home URL, time window and unread lists, and
// indexes the bot records by name. impostors and name_only then walk the AI names over that shared
// input, and trends appends to the same results. Without a log file, each id in this table gets a
// not-checkable result instead, so a new check needs its entry here.
const Table EXPECT = {{"TE-033", "published IP lists"},
                      {"TE-035", "AI crawler visits measured"},
                      {"TE-040", "redirects and errors rising"},
                      {"TE-045", "recrawl"},
                      {"TE-052", "never-seen URLs"}};

const Table SEVERITY = {{"TE-033", "review"},
                        {"TE-035", "review"},
                        {"TE-040", "review"},
                        {"TE-045", "review"},
                        {"TE-052", "review"}};

// The order here is the order of the findings and of the verified list. Each name also needs an
// entry in OPERATOR; without one its company is empty and name_only can write only "its company".
const std::vector<std::string> AI = {"GPTBot",          "OAI-SearchBot",     "ChatGPT-User",
                                     "ClaudeBot",       "Claude-User",       "PerplexityBot",
                                     "Perplexity-User", "Meta-ExternalAgent"};
const std::vector<std::string> SEARCH = {"Googlebot", "Bingbot"};
const std::set<std::string> GOOGLE = {"Google"};

namespace {

constexpr const char* kNoLog = "a server log (not added: Technical, Logs)";
constexpr std::size_t kVerifiedShown = 200;  // code points of TE-035's verified list

// The company names are compared exactly with the "operator" texts in the record's lists, so the
// spelling must agree with logs.json.
const std::map<std::string, std::string> OPERATOR = {{"GPTBot", "OpenAI"},
                                                     {"OAI-SearchBot", "OpenAI"},
                                                     {"ChatGPT-User", "OpenAI"},
                                                     {"ClaudeBot", "Anthropic"},
                                                     {"Claude-User", "Anthropic"},
                                                     {"PerplexityBot", "Perplexity"},
                                                     {"Perplexity-User", "Perplexity"},
                                                     {"Meta-ExternalAgent", "Meta"}};

// An absent or non-numeric value counts as 0, so callers treat "not recorded" like "none". The
// contains test must come before the indexing, because reading a missing key of a const object is
// not allowed.
std::int64_t int_of(const Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object[key].is_number()) return 0;
  return object[key].get<std::int64_t>();
}

std::string text_or_none(const Json& v) {
  return v.is_string() ? v.get<std::string>() : "None";
}

// A record without a window gives "None to None".
std::string window_of(const Json& record) {
  const Json w =
      record.contains("window") && record["window"].is_object() ? record["window"] : Json::object();
  return text_or_none(w.value("first", Json())) + " to " + text_or_none(w.value("last", Json()));
}

// Bot name to record; a later record of the same name wins.
std::map<std::string, Json> bots_of(const Json& record) {
  std::map<std::string, Json> out;
  // A record without "bots" is accepted as a log with no bots, while a value of the wrong type
  // stops the run with an error.
  if (!record.contains("bots")) return out;
  const Json& bots = record["bots"];
  if (!bots.is_array())
    throw Error(
        "The server log analysis logs.json has \"bots\" that is not a list; read the log "
        "again (Technical, Logs).");
  for (const auto& b : bots) {
    if (!b.is_object() || !b.contains("name") || !b["name"].is_string())
      throw Error(
          "The server log analysis logs.json has a bot record without a name; read the "
          "log again (Technical, Logs).");
    out[b["name"].get<std::string>()] = b;
  }
  return out;
}

// Always returns an object, which impostors needs because value() throws on other types. The
// shared empty object keeps the reference valid for unknown names; otherwise it lasts as long as
// bots.
const Json& record_of(const std::map<std::string, Json>& bots, const std::string& name) {
  static const Json empty = Json::object();
  auto it = bots.find(name);
  return it == bots.end() || !it->second.is_object() ? empty : it->second;
}

// Together with unjudged_bots this splits the AI bots present in the log. If the log has two AI
// bots and Googlebot, and one AI company's list was unread, each function returns 1 and Googlebot
// is in neither count.
std::int64_t judged_bots(const LogInput& in, const std::map<std::string, Json>& bots) {
  return std::count_if(AI.begin(), AI.end(),
                       [&](const auto& n) { return bots.contains(n) && in.judged(n); });
}

// The AI bots of the log whose company's list was not read: neither check
// can say anything of them, so a check that judged the others is partial.
std::int64_t unjudged_bots(const LogInput& in, const std::map<std::string, Json>& bots) {
  return std::count_if(AI.begin(), AI.end(),
                       [&](const auto& n) { return bots.contains(n) && !in.judged(n); });
}

// The operators of the lists the analysis could not read.
std::set<std::string> unread_operators(const Json& record) {
  std::set<std::string> out;
  // Unlike bots_of, malformed entries are skipped here without an error.
  if (!record.contains("unread_lists") || !record["unread_lists"].is_array()) return out;
  for (const auto& l : record["unread_lists"])
    if (l.is_object() && l.value("operator", Json()).is_string())
      out.insert(l["operator"].get<std::string>());
  return out;
}

Final impostors(const LogInput& in, const std::map<std::string, Json>& bots) {
  Final f;
  for (const auto& name : AI) {
    const Json& b = record_of(bots, name);
    auto served = int_of(b.value("unverified_answers", Json::object()), "2xx");
    // A bot whose company's list was not read gets no finding; it is counted in not_checkable
    // below. With {"2xx": 1200, "4xx": 5}, served is 1200 and the refused requests play no part.
    if (!served || !in.judged(name)) continue;
    f.findings.push_back(
        {in.home, format_thousands(served) + " requests named " + name +
                      " from addresses not on its company's published list were answered 2xx: "
                      "if a firewall or bot rule lets " +
                      name +
                      " in by its name, pair it with the published list (a site that blocks no "
                      "one has no such rule)"});
  }
  f.judged = judged_bots(in, bots);
  f.not_checkable = unjudged_bots(in, bots);
  f.needs = in.basis();
  return f;
}

// The first, in text order, of the dates of the company's stored lists;
// "" when any of them has none.
std::string first_dated(const Json& record, const std::string& company) {
  std::vector<std::string> dated;
  if (record.contains("lists") && record["lists"].is_array()) {
    for (const auto& l : record["lists"]) {
      if (!l.is_object())
        throw Error(
            "The server log analysis logs.json has a list record that is not an object; "
            "read the log again (Technical, Logs).");
      if (l.value("operator", Json()) != company) continue;
      const Json d = l.value("dated", Json());
      // A missing date is stored as an empty text, which sorts before every other, so one undated
      // list makes the result empty.
      dated.push_back(d.is_string() ? d.get<std::string>() : "");
    }
  }
  std::sort(dated.begin(), dated.end());
  return dated.empty() ? "" : dated.front();
}

// Adds up all numeric entries whatever their key: {"2xx": 90, "3xx": 7, "4xx": 3} gives 100.
std::int64_t answers_sum(const Json& b) {
  std::int64_t n = 0;
  if (b.contains("answers") && b["answers"].is_object())
    for (const auto& [k, v] : b["answers"].items())
      if (v.is_number()) n += v.get<std::int64_t>();
  return n;
}

Final name_only(const LogInput& in, const std::map<std::string, Json>& bots) {
  Final f;
  for (const auto& name : AI) {
    const Json& b = record_of(bots, name);
    // A single verified request is enough to drop the bot from this check, however many were not
    // verified. It can still have a finding from impostors, which does not look at the verified
    // count.
    if (!int_of(b, "not_verified") || int_of(b, "verified") || !in.judged(name)) continue;
    const std::string& company = operator_of(name);
    auto dated = first_dated(in.record, company);
    std::string text = format_thousands(int_of(b, "not_verified")) + " requests name " + name +
                       ", none from the addresses on " +
                       (company.empty() ? std::string("its company") : company) +
                       "'s published list";
    if (!dated.empty()) text += " (the copy dated " + dated + ")";
    text += ": Zelto does not count them as " + name +
            "; a report that counts the name alone would. If " + name +
            " recently changed addresses, update the lists (Technical, Logs) and read the log "
            "again";
    f.findings.push_back({in.home, text});
  }
  std::string verified;
  for (const auto& name : AI) {
    // The "verified" count only decides whether the bot is listed; the number printed is the sum
    // of its answers.
    if (!bots.contains(name) || !int_of(record_of(bots, name), "verified")) continue;
    if (!verified.empty()) verified += "; ";
    verified += name + " " + format_thousands(answers_sum(record_of(bots, name))) + " verified";
  }
  f.judged = judged_bots(in, bots);
  f.not_checkable = unjudged_bots(in, bots);
  f.needs = in.basis() + ": " + first_code_points(verified, kVerifiedShown);
  return f;
}

}  // namespace

std::string LogInput::basis() const {
  return "the server log, " + window + unread_note();
}

// An empty set of operators means no filter, which is how basis calls it. With companies A and B
// unread and only B asked for, the note names B alone. The text starts with "; " so that it can be
// appended directly, and is empty when there is nothing to name.
std::string LogInput::unread_note(const std::set<std::string>& operators) const {
  std::string names;
  for (const auto& op : unread) {
    if (!operators.empty() && !operators.contains(op)) continue;
    names += (names.empty() ? "" : ", ") + op;
  }
  if (names.empty()) return "";
  return "; the bots of " + names +
         " not judged: their address lists were not read (update the lists in Technical, Logs)";
}

// Goes by the company and not the bot, so one unread list leaves all bots of that company
// unjudged.
bool LogInput::judged(const std::string& bot) const {
  return !unread.contains(operator_of(bot));
}

// Returns a reference, so an unknown bot needs the static empty text to refer to.
const std::string& operator_of(const std::string& bot) {
  static const std::string none;
  auto it = OPERATOR.find(bot);
  return it == OPERATOR.end() ? none : it->second;
}

Results run(Crawl& c) {
  auto path = c.run() / "logs.json";
  Results out;
  std::error_code ec;
  // With the error code overload a failed lookup does not throw; it counts as no file.
  if (!std::filesystem::exists(path, ec)) {
    // A log that was given and failed says its failure, not that none was.
    const std::string failed = c.setting("source_logs_read_failed");
    const std::string why =
        failed.empty() ? std::string(kNoLog) : "the server log (" + failed + ")";
    // Each check reports 0 judged and 1 not checkable, with the reason in the place of its basis.
    for (const auto& [id, phrase] : EXPECT) out.emplace_back(id, Final{{}, 0, 1, why});
    return out;
  }
  LogInput in;
  in.record = loads(read_file(path));
  if (!in.record.is_object())
    throw Error("The server log analysis " + path.string() +
                " does not hold one JSON object; read the log again (Technical, Logs).");
  // A start address that cannot be normalized is used as given, since the findings are attached to
  // it.
  in.home = normalize(c.start());
  if (in.home.empty()) in.home = c.start();
  in.window = window_of(in.record);
  // The window and the unread operators must be set before the checks run, because basis and
  // judged read them.
  in.unread = unread_operators(in.record);
  auto bots = bots_of(in.record);
  out.emplace_back("TE-033", impostors(in, bots));
  out.emplace_back("TE-035", name_only(in, bots));
  trends(in, out);
  return out;
}

namespace {
// Variables of one file are initialized in the order they are defined, so EXPECT and SEVERITY must
// stay above this group.
const Group kGroup{EXPECT, SEVERITY, run};
}  // namespace

}  // namespace zelto::checks::logs_group

ZELTO_CHECK_GROUP(zelto::checks::logs_group::kGroup)
