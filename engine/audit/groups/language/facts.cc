// Per-page facts: hreflang annotations in the head, the declared language,
// the main text of sampled pages; other annotated pages are queued for
// language recognition in batches of 200.
#include <cctype>

#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "language.h"

namespace zelto::checks::language {

namespace {

constexpr std::size_t kAnnotations = 60;
constexpr std::size_t kSampleText = 20000;
constexpr std::size_t kRecogniseText = 1500;
constexpr std::size_t kLeastText = 200;
constexpr std::size_t kBatch = 200;

std::string cut(const std::string& s, std::size_t n) {
  return first_code_points(s, n);
}

// The first n code points of s, less the word the cut falls in: the
// checkers read only whole words, and a word's first letters ("succes"
// of "success") are no word on the page.
std::string cut_at_word(const std::string& s, std::size_t n) {
  std::string head = first_code_points(s, n);
  if (head.size() == s.size()) return head;
  auto space = [](char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; };
  if (space(s[head.size()]) || (!head.empty() && space(head.back()))) return head;
  std::size_t end = head.size();
  while (end > 0 && !space(head[end - 1])) --end;
  head.resize(end);
  return head;
}

// Phrases English borrows whole, whose words a spelling checker questions
// one by one ("facto" of "de facto").
const Regex PHRASES(
    "(?<!\\w)(?:de facto|de jure|ad hoc|ad infinitum|ad nauseam|a priori|a posteriori|"
    "bona fide|et al|et cetera|in situ|in vitro|in vivo|inter alia|ipso facto|"
    "mutatis mutandis|per se|prima facie|pro rata|quid pro quo|sine qua non|status quo|"
    "vice versa|vis-\\x{E0}-vis|vis-a-vis|modus operandi|raison d'\\x{EA}tre|carte blanche)"
    "(?!\\w)",
    Regex::IGNORECASE);
// A run of characters holding a backslash escape ("\\n", "\\t") is an
// example string or a path, not words of the language.
const Regex ESCAPED(R"([^\s]*\\[A-Za-z0-9][^\s]*)");

}  // namespace

std::string spelling_text(const std::string& text) {
  std::string out = PHRASES.sub(" ", text);
  if (out.find('\\') != std::string::npos) out = ESCAPED.sub(" ", out);
  return out;
}

Facts facts(State& s, const std::string& u, const Doc* d) {
  Facts f;
  if (auto scan = s.c->scan(u)) {
    for (const auto& e : scan->events) {
      if (f.annotations.size() >= kAnnotations) break;
      if (e.place != "head" || !is_hreflang(e.tag, e.attrs)) continue;
      f.annotations.emplace_back(lower(strip(e.attr("hreflang").value_or(""))),
                                 normalize(strip(e.attr("href").value_or("")), u));
    }
  }
  f.declared = lower(strip(s.c->html_attr(u, "lang").value_or("")));
  CodeWords names = code_words(d);
  s.site_code.merge(names.site);
  if (s.most.count(u)) {
    f.text = cut_at_word(spelling_text(blocks(d, kSampleText)), kSampleText);
    f.code = std::move(names.page);
    if (d) {
      for (const auto& texts : {titles(*d), descs(*d)}) {
        for (const auto& t : texts) {
          for (const auto& w : word_views(t)) f.named.emplace(w);
        }
      }
    }
    return f;
  }
  if (f.annotations.empty()) return f;
  std::string t = cut(blocks(d, kRecogniseText), kRecogniseText);
  if (code_points(t) >= kLeastText) s.buf.add(u, t, f.declared, false);
  if (s.buf.size() >= kBatch) send(s);
  return f;
}

namespace {

// Keeps the recognised language and its shares of each text the tool read.
void merge(State& s, const std::optional<Json>& answer) {
  if (!answer) return;
  std::map<std::string, Json> got;
  for (const auto& [k, v] : answer->items()) {
    if (!v.is_object()) continue;
    Json hyp = v.contains("hyp") && v["hyp"].is_object() ? v["hyp"] : Json::object();
    got[k] = {{"lang", v.value("lang", std::string())}, {"hyp", hyp}};
  }
  for (auto& [k, v] : got) s.det[k] = std::move(v);
}

// The answer of the batch the tool is reading, once it has read it.
void collect(State& s) {
  if (!s.running) return;
  textcheck::Batch run = std::move(*s.running);
  s.running.reset();
  merge(s, run.wait().first);
}

}  // namespace

void send(State& s) {
  if (s.buf.empty()) return;
  collect(s);
  s.running.emplace(textcheck::start(s.buf, s.tool));
  s.buf = {};
}

void flush(State& s) {
  collect(s);
  if (s.buf.empty()) return;
  auto [answer, why] = textcheck::textcheck(s.buf, s.tool);
  s.buf = {};
  merge(s, answer);
}

}  // namespace zelto::checks::language
