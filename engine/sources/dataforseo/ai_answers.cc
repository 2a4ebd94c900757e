// The user's prompts put to ChatGPT and Perplexity: each answer's text,
// the addresses it cites and the results the engine found; then the site's
// own cited pages that the crawl never fetched, asked once for their status.
#include <set>

#include "core/endpoints.h"
#include "core/http.h"
#include "core/text.h"
#include "core/url_clean.h"
#include "crawl/crawler/crawler.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "run_state.h"
#include "sources/client/client.h"
#include "sources/client/source_store.h"

namespace zelto::dataforseo {

namespace {

// Works in two steps on the shared RunState. ai_answers puts each prompt to both engines and
// stores an ai_answer row per record returned; probe_cited_pages later reads those rows back from
// the database, keeps the citations on the run's own host and requests the ones the crawl lacks.
// The second step sees only rows already stored, so it has to follow the first.
constexpr std::size_t PROMPT_CHARS = 500;  // sent of a prompt
constexpr std::size_t TEXT_CHARS = 20000;  // kept of an answer
constexpr std::size_t LISTED = 50;         // citations, found results, probes
constexpr double PROBE_WAIT = 20;
constexpr std::string_view PURPOSE = "ai cited url";
constexpr const char* FOUND_FIELDS[] = {"title", "date", "snippet"};

struct AiEngine {
  std::string_view name, path, model_option;
  bool web_search;
};

constexpr AiEngine AI_ENGINES[] = {
    {"chatgpt", "ai_optimization/chat_gpt/llm_responses/live", "chatgpt_model", true},
    {"perplexity", "ai_optimization/perplexity/llm_responses/live", "perplexity_model", false},
};

// Any option other than chatgpt_model gets "sonar", so a further engine needs its own case here.
std::string model_default(std::string_view option) {
  return option == "chatgpt_model" ? "gpt-4.1-mini" : "sonar";
}

Json answer_record(const AiEngine& e, const std::string& prompt, const Json& record) {
  std::string text;
  bool first = true;
  Json citations = Json::array();
  std::set<std::string> cited;
  for (const auto& item : list_at(record, "items")) {
    if (text_at(item, "type") == "reasoning") continue;
    for (const auto& section : list_at(item, "sections")) {
      // A flag rather than a test for empty text, so an empty first section still counts as a
      // line: "" and "b" give a line break and then "b".
      text += (first ? "" : "\n") + text_at(section, "text");
      first = false;
      for (const auto& note : list_at(section, "annotations")) {
        std::string u = text_at(note, "url");
        if (u.empty()) continue;
        std::string c = clean_url(u);
        // Compared after cleaning, so two spellings that clean to the same address are listed
        // once, in order of first mention.
        if (cited.insert(c).second && citations.size() < LISTED) citations.push_back(c);
      }
    }
  }
  Json out{{"engine", e.name},
           {"prompt", prompt},
           {"text", first_code_points(text, TEXT_CHARS)},
           {"citations", citations}};
  // "found" is set only when the record carries search_results, so an empty list stays distinct
  // from no list at all.
  if (record.is_object() && record.contains("search_results")) {
    Json found = Json::array();
    std::set<std::string> seen;
    for (const auto& r : list_at(record, "search_results")) {
      std::string u = text_at(r, "url");
      if (u.empty()) continue;
      std::string c = clean_url(u);
      if (!seen.insert(c).second || found.size() >= LISTED) continue;
      Json f{{"url", c}};
      for (const char* k : FOUND_FIELDS) {
        auto v = r.find(k);
        if (v != r.end() && sources::is_set(*v)) f[k] = *v;
      }
      found.push_back(std::move(f));
    }
    out["found"] = found;
  }
  return out;
}

// The first answer's status of one GET that follows no redirect; 0 when
// no answer came.
int first_hop_status(const std::string& u) {
  http::ClientOptions o;
  o.ca_file = ca_file();
  http::CurlClient client(o);
  http::Request q;
  q.url = u;
  // A page that answers 301 is recorded as 301, not as the status of its target.
  q.follow_redirects = false;
  q.headers.set("User-Agent", crawl::user_agent_text());
  q.idle_timeout = PROBE_WAIT;
  q.timeout = PROBE_WAIT;
  // Only the status is wanted, so the body is cut after one byte instead of being downloaded.
  q.max_body = 1;
  q.truncate_body = true;
  try {
    return client.send(q).status;
  } catch (const std::exception&) {
    // Timeouts and failed connections end here too, so one dead address does not stop the
    // remaining probes.
    return 0;
  }
}

}  // namespace

void ai_answers(RunState& r) {
  // Clamped before the cast: -1 would otherwise turn into a huge unsigned number and lift the
  // limit. The default of 20 prompts means up to 40 posts, one per engine.
  auto most = static_cast<std::size_t>(std::max<long long>(0, r.a.get_int("max_prompts", 20)));
  for (std::size_t i = 0; i < r.prompts.size() && i < most; ++i) {
    const std::string& prompt = r.prompts[i];
    for (const auto& e : AI_ENGINES) {
      Json task{
          {"user_prompt", first_code_points(prompt, PROMPT_CHARS)},
          {"model_name", r.a.get(std::string(e.model_option), model_default(e.model_option))}};
      if (e.web_search) task["web_search"] = true;
      std::string name = "ai-" + std::string(e.name) + "-" + std::to_string(i);
      Json res = r.paid.post(name, std::string(e.path), task, "ai-" + std::string(e.name));
      // An empty list is not counted as answered and stores no row.
      if (res.is_array() && !res.empty()) ++r.answered;
      if (!res.is_array()) continue;
      // The key holds the prompt's position, not its text, as in "chatgpt|0".
      std::string key = std::string(e.name) + "|" + std::to_string(i);
      for (const auto& record : res) r.put("ai_answer", key, answer_record(e, prompt, record));
    }
  }
}

void probe_cited_pages(RunState& r) {
  r.db.execute(
      "CREATE TABLE IF NOT EXISTS probes(url TEXT, status INT, redirect_to TEXT, purpose TEXT, "
      "content_type TEXT, body BLOB)");
  // Clears the previous run's rows so they do not pile up, and leaves probes of other purposes
  // alone. The literal must stay equal to PURPOSE, which the insert below writes.
  r.db.execute("DELETE FROM probes WHERE purpose='ai cited url'");
  std::set<std::string> own;
  for (const auto& row : r.db.query(
           "SELECT key, data FROM source_rows WHERE source='dataforseo' AND kind='ai_answer'")) {
    Json data = loads(row[1].as_text());
    for (const auto& c : list_at(data, "citations")) {
      if (!c.is_string()) continue;
      std::string u = c.get<std::string>();
      // With no host on the run no page counts as the site's own, so nothing is probed.
      if (r.host.empty() || site_host(u) != r.host) continue;
      std::string n = checks::normalize(clean_url(u));
      if (!n.empty()) own.insert(n);
    }
  }
  const auto& fetched = r.crawl->resp();
  std::size_t asked = 0;
  for (const auto& u : own) {
    // Only pages actually requested count towards the 50: of 60 own pages with 20 already fetched,
    // all 40 others are asked. The set is sorted, so beyond the limit the last addresses in text
    // order are left out.
    if (asked >= LISTED) break;
    if (fetched.count(u)) continue;
    ++asked;
    r.db.execute("INSERT INTO probes(url, status, purpose) VALUES(?,?,?)",
                 {u, first_hop_status(u), PURPOSE});
  }
}

}  // namespace zelto::dataforseo
