// The group's tables, the intake of the stored answers, the values every
// check shares and the order the eight outcomes are computed in.
#include <algorithm>
#include <set>

#include "answer_engines.h"
#include "core/c_text.h"
#include "core/text.h"
#include "core/url_clean.h"
#include "core/url_split.h"
#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::checks::answer_engines {

const Table EXPECT = {{"CO-004", "Linked attribution"},
                      {"CO-027", "third-party sites AI answers cite"},
                      {"CO-041", "factual errors"},
                      {"TE-005", "AI Mention"},
                      {"TE-009", "passages"},
                      {"TE-024", "subtopics"},
                      {"TE-053", "invent"},
                      {"CO-047", "AI Overview sources"}};

namespace {

Table every_review() {
  Table t;
  for (const auto& [id, phrase] : EXPECT) t.emplace_back(id, "review");
  return t;
}

const std::string SOURCE = "dataforseo";
// The source word of the AI answers' parts, as failed_sources names it.
constexpr const char* AI_PART_SOURCE = "dataforseo_ai";

const std::string NO_PROMPTS =
    "AI answers (no prompts given: the questions your customers ask, entered under AI Prompts in "
    "New Crawl's DataForSEO block, or a file for zelto_sources dataforseo --prompts)";
const std::string NO_ANSWER = "AI answers (DataForSEO gave no answer to the prompts)";
// The AI status of a DataForSEO run given no prompts.
constexpr std::string_view NO_PROMPTS_STATUS = "no prompts";

// The reason the seven answer checks are not checkable.
std::string not_checkable_text(Crawl& c, bool ok, const std::string& why) {
  if (!ok) return why;
  std::string status = c.setting("source_dataforseo_ai");
  if (status.starts_with("failed: ")) {
    std::u32string reason = to_u32(status);
    reason = reason.substr(std::min<std::size_t>(8, reason.size()), 292);
    return "AI answers (not checkable: " + from_u32(reason) + ")";
  }
  if (!status.empty() && status != NO_PROMPTS_STATUS) return NO_ANSWER;
  return NO_PROMPTS;
}

std::string before(const std::string& text, char c) {
  return text.substr(0, text.find(c));
}

void build_brand(Intake& in) {
  in.brand = strip(before(in.c.setting("source_dataforseo"), ','));
  if (in.brand.empty()) in.brand = before(in.host, '.');
  if (in.brand.empty()) return;
  std::string low = lower(in.brand);
  if (code_points(in.brand) <= 3 && low == before(in.host, '.')) return;
  in.named.emplace("(?<![^\\W_])" + regex_escape(low) + "(?![^\\W_])");
}

std::string strip_www(std::string host) {
  return host.starts_with("www.") ? host.substr(4) : host;
}

}  // namespace

const Table SEVERITY = every_review();

std::optional<std::string> host_name(std::string_view u) {
  std::string netloc;
  try {
    netloc = url_split(u).netloc;
  } catch (const Error&) {
    return std::nullopt;
  }
  std::string h = netloc.substr(netloc.rfind('@') == std::string::npos ? 0 : netloc.rfind('@') + 1);
  if (std::size_t open = h.find('['); open != std::string::npos) {
    h = h.substr(open + 1);
    h = h.substr(0, h.find(']'));
  } else {
    h = h.substr(0, h.find(':'));
  }
  if (h.empty()) return std::nullopt;
  return lower(h);
}

std::string clean(std::string_view u) {
  return clean_url(u);
}

std::string text_of(const Json& row, const char* field) {
  auto it = row.find(field);
  return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::vector<std::string> list_of(const Json& row, const char* field) {
  std::vector<std::string> out;
  auto it = row.find(field);
  if (it == row.end() || !it->is_array()) return out;
  for (const auto& v : *it) out.push_back(v.is_string() ? v.get<std::string>() : std::string());
  return out;
}

std::vector<std::string> words_of(std::string_view text) {
  static const Regex WORD("[^\\W_]{4,}");
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (auto& w : WORD.findall(lower(text))) {
    if (seen.insert(w).second) out.push_back(std::move(w));
  }
  return out;
}

bool Intake::names(std::string_view t) const {
  std::string low = lower(t);
  return (named && named->test(low)) || low.find(host) != std::string::npos;
}

bool Intake::mine(std::string_view u) const {
  return strip_www(host_name(u).value_or("")) == host;
}

bool Intake::mention(const Json& a) const {
  return names(text_of(a, "text"));
}

bool Intake::linked(const Json& a) const {
  for (const auto& u : list_of(a, "citations")) {
    if (mine(u)) return true;
  }
  return false;
}

namespace {

// Whether DataForSEO was read into the crawl. A run with no prompts and no
// tracked searches asks nothing and stores no row, yet it was read: its AI
// status says there were no prompts.
std::pair<bool, std::string> read_status(Crawl& c) {
  auto [ok, why] = c.source_status(SOURCE);
  if (!ok && !why.starts_with("not connected") &&
      c.setting("source_dataforseo_ai") == NO_PROMPTS_STATUS)
    ok = true;
  return {ok, why};
}

// The engines whose answers failed on this read, as the source keeps them
// (source_dataforseo_ai_failed: "chat_gpt,perplexity"): the first leaves
// the checks over the answers judged in part, for that engine's part (when
// every engine failed there is no answer to judge).
std::vector<Unread> engines_failed(Crawl& c) {
  const std::string listed = c.setting("source_dataforseo_ai_failed");
  const std::string engine = listed.substr(0, listed.find(','));
  if (engine.empty()) return {};
  return {{"", Unread::SOURCE, std::string(AI_PART_SOURCE) + "." + engine}};
}

}  // namespace

Results run(Crawl& c) {
  auto [ok, why] = read_status(c);
  Intake in{c};
  if (ok) in.ans = c.source(SOURCE, "ai_answer");
  Results R;
  store(R, "CO-047", ai_overview(c, ok, why));
  if (!ok || in.ans.empty()) {
    std::string text = not_checkable_text(c, ok, why);
    Results out;
    for (const auto& [id, phrase] : EXPECT) {
      if (const Outcome* o = find(R, id)) {
        store(out, id, *o);
      } else {
        store(out, id, Final{{}, 0, 1, text});
      }
    }
    return out;
  }
  in.home = normalize(c.start());
  if (in.home.empty()) in.home = c.start();
  in.host = strip_www(host_name(c.start()).value_or(""));
  build_brand(in);
  std::set<std::string> prompts;
  for (const auto& [key, row] : in.ans) {
    in.by_engine[text_of(row, "engine")].push_back(&row);
    prompts.insert(text_of(row, "prompt"));
  }
  in.n = static_cast<std::int64_t>(in.ans.size());
  in.needs = std::to_string(in.n) + " AI answers to " + std::to_string(prompts.size()) +
             " prompts (DataForSEO)";
  // Each check over the answers is judged on the engines that answered:
  // in part, on no page as a whole, when an engine's answers failed.
  const std::vector<Unread> unread = engines_failed(c);
  auto judged_on_answers = [&](const char* id, Final f) {
    f.unread.insert(f.unread.end(), unread.begin(), unread.end());
    store(R, id, std::move(f));
  };
  judged_on_answers("TE-005", te005(in));
  judged_on_answers("CO-004", co004(in));
  judged_on_answers("CO-027", co027(in));
  judged_on_answers("CO-041", co041(in));
  judged_on_answers("TE-009", te009(in));
  judged_on_answers("TE-024", te024(in));
  judged_on_answers("TE-053", te053(in));
  return R;
}

const Group GROUP{EXPECT, SEVERITY, run};

}  // namespace zelto::checks::answer_engines

ZELTO_CHECK_GROUP(zelto::checks::answer_engines::GROUP)

extern "C" char* zelto_answer_engines_clean(const char* url, int* status) {
  return zelto::entry_answer(status, "The address could not be cleaned.",
                             [&] { return zelto::checks::answer_engines::clean(url ? url : ""); });
}
