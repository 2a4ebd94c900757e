// The three outcomes, worked out once: content language (HR-023) over the
// hreflang targets, spelling (ON-033) and grammar (ON-009) over the pages
// the checker read.
#include <cmath>
#include <set>

#include "core/text.h"
#include "language.h"

namespace zelto::checks::language {

const std::string GRAMMAR_OFF =
    "this computer's grammar checker (grammalecte-cli), which reads French text only and read "
    "none here: grammar is not judged (spelling is still read)";

namespace {

const std::vector<std::string> IDS = {"HR-023", "ON-009", "ON-033"};
const std::string HREFLANG_BASIS = "hreflang + this computer's language recognizer";
constexpr std::size_t kLeastText = 200;
constexpr double kSure = 0.6;
constexpr double kPossible = 0.05;
constexpr std::size_t kCommonWord = 3;
constexpr std::size_t kWordsShown = 6;

std::string cut(const std::string& s, std::size_t n) {
  std::u32string u = to_u32(s);
  if (u.size() <= n) return s;
  return from_u32(std::u32string_view(u).substr(0, n));
}

std::string join_first(const std::set<std::string>& words, std::size_t n) {
  std::string out;
  std::size_t i = 0;
  for (const auto& w : words) {
    if (i++ == n) return out + ", …";
    out += (out.empty() ? "" : ", ") + w;
  }
  return out;
}

// Whether the checker's word w is listed: a word of three letters or more
// without a digit, written in small letters or with the capital of the
// sentence it opens (`opens`); a capital inside a sentence is a name's.
bool listable(const std::string& w, bool opens) {
  std::u32string u = to_u32(w);
  if (u.size() < 3) return false;
  const std::string first = unicode_category(u[0]);
  if (first != "Ll" && !(opens && first == "Lu")) return false;
  for (char32_t ch : u) {
    if (unicode_category(ch) == "Nd") return false;
  }
  return true;
}

// The name a possessive is written on ("zipfile’s", "uicontrol's"): a
// name of the site's is its own with an "’s" too.
std::string possessed(const std::string& w) {
  for (std::string_view mark : {std::string_view("\u2019s"), std::string_view("'s")}) {
    if (w.size() > mark.size() && w.ends_with(mark)) return w.substr(0, w.size() - mark.size());
  }
  return w;
}

// True when w is a name the site writes as code, or that name with a
// possessive or a plural ending ("zipfile’s", "uicontrols", "hggroups").
bool sites_own(const std::set<std::string>& code, const std::string& w) {
  const std::string name = possessed(w);
  if (code.count(w) || code.count(name)) return true;
  for (std::string_view plural : {std::string_view("es"), std::string_view("s")}) {
    if (name.size() > plural.size() + 2 && name.ends_with(plural) &&
        code.count(name.substr(0, name.size() - plural.size())))
      return true;
  }
  return false;
}

Final hreflang(
    const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& targets,
    const std::map<std::string, Json>& got) {
  Final f{{}, 0, 0, HREFLANG_BASIS};
  // A finding stands on the target and the pages whose hreflang names it.
  f.named = true;
  for (const auto& [t, claims] : targets) {
    auto it = got.find(t);
    if (it == got.end() || !it->second.is_object() || it->second.empty()) {
      ++f.not_checkable;
      continue;
    }
    ++f.judged;
    std::string dom = primary(it->second.value("lang", std::string()));
    auto hyp = by_primary(it->second.contains("hyp") ? it->second["hyp"] : Json());
    double sure = hyp.count(dom) ? hyp[dom] : 0;
    std::set<std::string> bad;
    for (const auto& [l, who] : claims) {
      if (l != dom && (hyp.count(l) ? hyp[l] : 0) < kPossible && sure >= kSure) bad.insert(l);
    }
    if (bad.empty()) continue;
    const std::string& l = *bad.begin();
    std::string who;
    for (const auto& [cl, page] : claims) {
      if (cl == l) {
        who = page;
        break;
      }
    }
    f.findings.push_back({t,
                          "hreflang says " + name(l) + " (" + l + ", on " + cut(who, 80) +
                              "), the text reads as " + name(dom) + " (" +
                              std::to_string(static_cast<long long>(std::nearbyint(sure * 100))) +
                              "% sure)",
                          std::nullopt});
    std::set<std::string> pages;
    for (const auto& [cl, page] : claims)
      if (page != t) pages.insert(page);
    std::vector<std::string>& group = f.groups.emplace_back(1, t);
    group.insert(group.end(), pages.begin(), pages.end());
  }
  return f;
}

}  // namespace

const std::map<std::string, Final>& results(State& s) {
  if (!s.memo.empty()) return s.memo;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> targets;
  for (const auto& u : *s.idx) {
    auto v = s.V->find(u);
    if (v == s.V->end() || !v->second) continue;
    for (const auto& [code, target] : v->second->annotations) {
      if (target.empty() || code.empty() || code == "x-default") continue;
      targets[target].emplace_back(primary(code), u);
    }
  }
  flush(s);
  Json items = Json::array();
  for (const auto& u : *s.idx) {
    auto v = s.V->find(u);
    if (v == s.V->end() || !v->second || code_points(v->second->text) < kLeastText) continue;
    const Facts& f = *v->second;
    items.push_back({{"id", u}, {"text", f.text}, {"lang", f.declared}, {"check", true}});
  }
  std::optional<Json> answer = Json::object();
  std::string why;
  if (!items.empty()) std::tie(answer, why) = textcheck::textcheck(items, s.tool);
  const auto n = static_cast<std::int64_t>(s.idx->size());
  if (!answer) {
    for (const auto& id : IDS)
      s.memo[id] = Final{{}, 0, n, why.empty() ? textcheck::NO_ANSWER : why};
    return s.memo;
  }
  // The answers of the page pass are read here only (the outcomes are
  // worked out once), so they move over rather than being copied.
  std::map<std::string, Json> got = std::move(s.det);
  s.det.clear();
  for (const auto& [k, v] : answer->items()) got[k] = v;
  s.memo["HR-023"] = hreflang(targets, got);

  std::vector<std::string> read;
  for (const auto& u : *s.idx) {
    auto it = got.find(u);
    if (it != got.end() && it->second.is_object() && it->second.value("checked", false))
      read.push_back(u);
  }
  auto distinct = [](const Json& list) {
    std::vector<std::string> out;
    if (!list.is_array()) return out;
    for (const auto& w : list) {
      if (w.is_string() && std::find(out.begin(), out.end(), w.get<std::string>()) == out.end())
        out.push_back(w.get<std::string>());
    }
    return out;
  };
  std::map<std::string, std::size_t> per_word;
  for (const auto& u : read) {
    for (const auto& w : distinct(got[u].value("spell", Json::array()))) ++per_word[lower(w)];
  }
  const std::string source = "the main text of " + std::to_string(read.size()) + " of " +
                             std::to_string(s.idx->size()) +
                             " indexable pages (the most linked), read by this computer's spelling "
                             "checker";
  Final spell{{},
              static_cast<std::int64_t>(read.size()),
              n - static_cast<std::int64_t>(read.size()),
              source};
  Final grammar{{}, 0, 0, source};
  std::set<std::string> own;  // questioned words the site writes as code
  for (const auto& u : read) {
    const Json& a = got[u];
    // The page's own program text names words on this page only.
    const auto* kept = s.V->find_value(u);
    const std::set<std::string>* page_code = kept && *kept ? &(*kept)->code : nullptr;
    std::vector<std::string> listed;
    const auto opening = distinct(a.value("opening", Json::array()));
    const auto headed = distinct(a.value("headed", Json::array()));
    auto among = [](const std::vector<std::string>& list, const std::string& w) {
      return std::find(list.begin(), list.end(), w) != list.end();
    };
    // A heading in Title Case capitalises every word, as the page's title
    // often does too: there the title's capital says nothing of a name.
    auto opens = [&](const std::string& w) {
      return among(headed, w) || (among(opening, w) && !(kept && *kept && (*kept)->named.count(w)));
    };
    for (const auto& w : distinct(a.value("spell", Json::array()))) {
      const std::string l = lower(w);
      if (!listable(w, opens(w)) || per_word[l] >= kCommonWord) continue;
      if (sites_own(s.site_code, l) || (page_code != nullptr && sites_own(*page_code, l))) {
        own.insert(l);
        continue;
      }
      listed.push_back(w);
    }
    if (!listed.empty()) {
      std::string words;
      for (std::size_t i = 0; i < std::min(kWordsShown, listed.size()); ++i)
        words += (i ? ", " : "") + listed[i];
      spell.findings.push_back({u,
                                std::to_string(listed.size()) + " word" +
                                    (listed.size() > 1 ? "s" : "") +
                                    " the spelling checker questions: " + cut(words, 180),
                                std::nullopt});
    }
    if (!a.value("grammar_read", false)) {
      ++grammar.not_checkable;
      continue;
    }
    ++grammar.judged;
    std::vector<std::pair<std::string, std::string>> questioned;
    for (const auto& g : a.value("grammar", Json::array())) {
      if (g.is_array() && g.size() == 2 && g[0].is_string() && g[1].is_string() &&
          !g[1].get<std::string>().empty())
        questioned.emplace_back(g[0].get<std::string>(), g[1].get<std::string>());
    }
    if (!questioned.empty()) {
      grammar.findings.push_back(
          {u,
           std::to_string(questioned.size()) + " sentence" + (questioned.size() > 1 ? "s" : "") +
               " the grammar checker questions, first \"" + cut(questioned[0].first, 90) +
               "\": " + cut(questioned[0].second, 110),
           std::nullopt});
    }
  }
  grammar.not_checkable = n - grammar.judged;
  if (!own.empty()) {
    spell.needs += "; " + std::to_string(own.size()) + " word" + (own.size() > 1 ? "s" : "") +
                   " it questions " + (own.size() > 1 ? "were" : "was") +
                   " passed over as the site's own, written as code on its pages (" +
                   cut(join_first(own, kWordsShown), 120) + ")";
  }
  s.memo["ON-033"] = spell;
  auto off = answer->find("@grammar");
  if (off != answer->end() && off->is_boolean() && !off->get<bool>()) {
    s.memo["ON-009"] = Final{{}, 0, n, GRAMMAR_OFF};
  } else {
    s.memo["ON-009"] = grammar;
  }
  return s.memo;
}

}  // namespace zelto::checks::language
