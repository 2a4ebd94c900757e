// What the tool answers for each item: the recognised language and, for
// items to check, the words the dictionary of that language questions.
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>
#include <filesystem>
#include <map>
#include <memory>
#include <nuspell/dictionary.hxx>

#include "grammar.h"
#include "language_tool.h"

namespace zelto::textcheck {

namespace {

namespace fs = std::filesystem;

// Primary language -> the Hunspell dictionary Debian installs for it.
const std::map<std::string, std::vector<std::string>> DICTIONARIES = {
    {"en", {"en_US"}}, {"de", {"de_DE"}}, {"fr", {"fr_FR", "fr"}}};

fs::path dictionary_folder() {
  const char* d = std::getenv("ZELTO_HUNSPELL_DIR");
  return d && *d ? fs::path(d) : fs::path("/usr/share/hunspell");
}

// The dictionary of a primary language, loaded once; nullptr when none is
// installed.
const nuspell::Dictionary* dictionary(const std::string& primary) {
  static std::map<std::string, std::unique_ptr<nuspell::Dictionary>> loaded;
  auto it = loaded.find(primary);
  if (it != loaded.end()) return it->second.get();
  std::unique_ptr<nuspell::Dictionary> d;
  auto names = DICTIONARIES.find(primary);
  if (names != DICTIONARIES.end()) {
    for (const auto& name : names->second) {
      fs::path aff = dictionary_folder() / (name + ".aff");
      if (!fs::exists(aff)) continue;
      try {
        d = std::make_unique<nuspell::Dictionary>();
        d->load_aff_dic(aff);
        break;
      } catch (const std::exception&) {
        d.reset();
      }
    }
  }
  return loaded.emplace(primary, std::move(d)).first->second.get();
}

std::pair<std::string, Json> recognise(const std::string& text) {
  CLD2::Language lang3[3];
  int percent3[3];
  int bytes = 0;
  bool reliable = false;
  CLD2::Language top = CLD2::ExtDetectLanguageSummary(text.data(), static_cast<int>(text.size()),
                                                      true, lang3, percent3, &bytes, &reliable);
  Json hyp = Json::object();
  for (int k = 0; k < 3; ++k) {
    if (lang3[k] == CLD2::UNKNOWN_LANGUAGE || percent3[k] <= 0) continue;
    hyp[CLD2::LanguageCode(lang3[k])] = percent3[k] / 100.0;
  }
  return {CLD2::LanguageCode(top), hyp};
}

}  // namespace

bool spellable(const std::string& word) {
  if (word.find_first_of("._0123456789") != std::string::npos) return false;
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(word);
  bool after_lower = false;
  for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
    UChar32 ch = u.char32At(i);
    if (u_isdigit(ch)) return false;
    // Inner capitals after a small letter: "screenName", "iPhone", a
    // name put together by a program, not a word of the language.
    if (after_lower && u_isupper(ch)) return false;
    after_lower = u_islower(ch);
  }
  return true;
}

namespace {

// A hyphen or a dot between two letters or digits joins them into one
// token ("pre-1.0", "cut4.html", "de-facto"), which ICU splits.
bool joiner(UChar32 ch) {
  return ch == '-' || ch == '.' || ch == 0x2010 || ch == 0x2011;
}

// [start, end) widened over the joiners and letter or digit runs beside
// it: the whole token it is part of.
std::pair<int32_t, int32_t> whole_token(const icu::UnicodeString& u, int32_t start, int32_t end) {
  auto alnum_at = [&](int32_t i) { return i >= 0 && i < u.length() && u_isalnum(u.char32At(i)); };
  while (start > 0) {
    int32_t j = u.moveIndex32(start, -1);
    if (!joiner(u.char32At(j)) || j == 0 || !alnum_at(u.moveIndex32(j, -1))) break;
    start = u.moveIndex32(j, -1);
    while (start > 0 && alnum_at(u.moveIndex32(start, -1))) start = u.moveIndex32(start, -1);
  }
  while (end < u.length() && joiner(u.char32At(end))) {
    int32_t next = u.moveIndex32(end, 1);
    if (!alnum_at(next)) break;
    end = next;
    while (alnum_at(end)) end = u.moveIndex32(end, 1);
  }
  return {start, end};
}

// True when the dictionary takes w, written with a typewriter apostrophe,
// or w's stem before a possessive "'s" ("data’s").
bool spelled(const nuspell::Dictionary& dict, std::string w) {
  for (std::size_t at; (at = w.find("\u2019")) != std::string::npos;) w.replace(at, 3, "'");
  if (dict.spell(w)) return true;
  return w.size() > 2 && w.compare(w.size() - 2, 2, "'s") == 0 &&
         dict.spell(w.substr(0, w.size() - 2));
}

std::vector<std::string> questioned(const nuspell::Dictionary& dict, const std::string& text,
                                    const std::string& primary) {
  std::vector<std::string> out;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> words(
      icu::BreakIterator::createWordInstance(icu::Locale(primary.c_str()), status));
  if (U_FAILURE(status)) return out;
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  words->setText(u);
  int32_t read_to = 0;  // the end of the last token read whole
  for (int32_t start = words->first(), end = words->next(); end != icu::BreakIterator::DONE;
       start = end, end = words->next()) {
    int32_t kind = words->getRuleStatus();
    if (kind < UBRK_WORD_LETTER || kind >= UBRK_WORD_KANA_LIMIT || start < read_to) continue;
    // A token joined to another by a hyphen or a dot is a version, a file
    // or program name, or a compound the dictionary would split
    // ("dpkg-statoverride", "pre-release"): it is not read at all.
    auto [from, to] = whole_token(u, start, end);
    read_to = to;
    if (from != start || to != end) continue;
    std::string w;
    u.tempSubStringBetween(start, end).toUTF8String(w);
    // An e-mail address or a web address is one token to ICU, and no word.
    if (w.find('@') != std::string::npos || w.find("://") != std::string::npos) continue;
    if (spellable(w) && !spelled(dict, w)) out.push_back(w);
  }
  return out;
}

std::string primary_of(const std::string& tag) {
  std::string p = tag.substr(0, tag.find_first_of("-_"));
  for (char& ch : p) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return p;
}

}  // namespace

Json answer(const Json& items) {
  Json out = Json::object();
  bool grammar_read = false;
  if (!items.is_array()) {
    out["@grammar"] = false;
    return out;
  }
  for (const auto& item : items) {
    if (!item.is_object() || !item.contains("id") || !item["id"].is_string()) continue;
    std::string text = item.value("text", std::string());
    auto [lang, hyp] = recognise(text);
    Json a = {{"lang", lang}, {"hyp", hyp}};
    if (item.value("check", false)) {
      std::string primary = primary_of(lang);
      if (const nuspell::Dictionary* dict = dictionary(primary)) {
        a["checked"] = true;
        a["spell"] = questioned(*dict, text, primary);
        a["grammar"] = Json::array();
        a["grammar_read"] = false;
        // Grammar is read for French only: no checker of other languages
        // that a program can call is packaged.
        if (primary == "fr") {
          if (auto g = french_grammar(text)) {
            a["grammar"] = *g;
            a["grammar_read"] = true;
            grammar_read = true;
          }
        }
      }
    }
    out[item["id"].get<std::string>()] = a;
  }
  if (!grammar_read) out["@grammar"] = false;
  return out;
}

}  // namespace zelto::textcheck
