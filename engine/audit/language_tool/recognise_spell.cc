// What the tool answers for each item: the recognised language and, for
// items to check, the words the dictionary of that language questions.
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <nuspell/dictionary.hxx>
#include <set>

#include "core/text.h"
#include "grammar.h"
#include "language_tool.h"
#include "typo.h"

namespace zelto::textcheck {

namespace {

namespace fs = std::filesystem;

// Primary language -> the Hunspell dictionaries Debian installs for it:
// one per spelling of the language, each the first of its names found. A
// word is spelled right when one of them takes it, so an English page
// written the British way is not questioned for "colour" or "organise".
using Names = std::vector<std::string>;
const std::map<std::string, std::vector<Names>> DICTIONARIES = {
    {"en", {{"en_US"}, {"en_GB"}}}, {"de", {{"de_DE"}}}, {"fr", {{"fr_FR", "fr"}}}};

fs::path dictionary_folder() {
  const char* d = std::getenv("ZELTO_HUNSPELL_DIR");
  return d && *d ? fs::path(d) : fs::path("/usr/share/hunspell");
}

// The first of names installed that loads; nullptr when none does.
std::unique_ptr<nuspell::Dictionary> load_first(const Names& names) {
  for (const auto& name : names) {
    fs::path aff = dictionary_folder() / (name + ".aff");
    if (!fs::exists(aff)) continue;
    try {
      auto d = std::make_unique<nuspell::Dictionary>();
      d->load_aff_dic(aff);
      return d;
    } catch (const std::exception&) {
    }
  }
  return nullptr;
}

using Dictionaries = std::vector<std::unique_ptr<nuspell::Dictionary>>;

// The dictionaries of a primary language, loaded once; empty when none is
// installed.
const Dictionaries& dictionaries(const std::string& primary) {
  static std::map<std::string, Dictionaries> loaded;
  auto it = loaded.find(primary);
  if (it != loaded.end()) return it->second;
  Dictionaries ds;
  if (auto spellings = DICTIONARIES.find(primary); spellings != DICTIONARIES.end())
    for (const Names& names : spellings->second)
      if (auto d = load_first(names)) ds.push_back(std::move(d));
  return loaded.emplace(primary, std::move(ds)).first->second;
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

// A hyphen, a dot, a slash, a colon or a double colon between two letters
// or digits joins them into one token ("pre-1.0", "cut4.html",
// "de-facto", "std/tempfiles", "std::fs"), which ICU splits.
bool joiner(UChar32 ch) {
  return ch == '-' || ch == '.' || ch == '/' || ch == ':' || ch == 0x2010 || ch == 0x2011;
}

// Where the joint that begins at i ends: i itself when none begins there.
int32_t joint_end(const icu::UnicodeString& u, int32_t i) {
  if (i >= u.length() || !joiner(u.char32At(i))) return i;
  const int32_t next = u.moveIndex32(i, 1);
  return u.char32At(i) == ':' && next < u.length() && u.char32At(next) == ':' ? next + 1 : next;
}

// Where the joint that ends at i begins: i itself when none ends there.
int32_t joint_start(const icu::UnicodeString& u, int32_t i) {
  if (i <= 0 || !joiner(u.char32At(u.moveIndex32(i, -1)))) return i;
  const int32_t back = u.moveIndex32(i, -1);
  return u.char32At(back) == ':' && back > 0 && u.char32At(back - 1) == ':' ? back - 1 : back;
}

// [start, end) widened over the joints and letter or digit runs beside
// it: the whole token it is part of.
std::pair<int32_t, int32_t> whole_token(const icu::UnicodeString& u, int32_t start, int32_t end) {
  auto alnum_at = [&](int32_t i) { return i >= 0 && i < u.length() && u_isalnum(u.char32At(i)); };
  while (start > 0) {
    const int32_t j = joint_start(u, start);
    if (j == start || j == 0 || !alnum_at(u.moveIndex32(j, -1))) break;
    start = u.moveIndex32(j, -1);
    while (start > 0 && alnum_at(u.moveIndex32(start, -1))) start = u.moveIndex32(start, -1);
  }
  while (end < u.length()) {
    const int32_t next = joint_end(u, end);
    if (next == end || !alnum_at(next)) break;
    end = next;
    while (alnum_at(end)) end = u.moveIndex32(end, 1);
  }
  return {start, end};
}

// True when one of the dictionaries takes w, written with a typewriter
// apostrophe, or w's stem before a possessive "'s" ("data’s").
bool spelled(const Dictionaries& dicts, std::string w) {
  for (std::size_t at; (at = w.find("\u2019")) != std::string::npos;) w.replace(at, 3, "'");
  const bool possessive = w.size() > 2 && w.compare(w.size() - 2, 2, "'s") == 0;
  for (const auto& dict : dicts)
    if (dict->spell(w) || (possessive && dict->spell(w.substr(0, w.size() - 2)))) return true;
  return false;
}

// True when an English word the dictionaries do not take reads as a
// word mistyped (typo.h). A possessive is its name's; a word with another
// mark inside is a name given an ending ("gzip’ed", "or’ing",
// "i’th"). A word holding other than small ASCII letters past its
// first is questioned as it stands.
bool mistyped_english(const Dictionaries& dicts, std::string w) {
  for (std::size_t at; (at = w.find("\u2019")) != std::string::npos;) w.replace(at, 3, "'");
  if (w.size() > 2 && w.ends_with("'s")) w.resize(w.size() - 2);
  if (w.find('\'') != std::string::npos) return false;
  if (!w.empty() && w[0] >= 'A' && w[0] <= 'Z') w[0] = static_cast<char>(w[0] - 'A' + 'a');
  if (!std::all_of(w.begin(), w.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; })) return true;
  if (calendar_name_misspelt(w)) return true;
  return mistyped(
      [&](const std::string& c) {
        return std::any_of(dicts.begin(), dicts.end(), [&](const auto& d) { return d->spell(c); });
      },
      w,
      [&](const std::string& c) {
        return std::all_of(dicts.begin(), dicts.end(), [&](const auto& d) { return d->spell(c); });
      });
}

// True when word is written in English letters with a capital first and
// small letters after ("Recieve"); "Jesús" is a name's.
bool capitalised(const icu::UnicodeString& word) {
  for (int32_t i = 1; i < word.length(); ++i) {
    if (word.charAt(i) < 'a' || word.charAt(i) > 'z') return false;
  }
  return word.length() > 0 && word.charAt(0) >= 'A' && word.charAt(0) <= 'Z';
}

// True when at least two words follow the token ending at end before its
// sentence or line ends: a sentence it opens, not a name heading a table's
// cell or a list of names ("Charis SIL").
bool sentence_follows(const icu::UnicodeString& u, int32_t end) {
  int words = 0;
  bool in_word = false;
  for (int32_t i = end; i < u.length() && words < 2; i = u.moveIndex32(i, 1)) {
    const UChar32 ch = u.char32At(i);
    if (ch == '\n' || ch == '.' || ch == '!' || ch == '?' || ch == 0x2026) break;
    const bool letter = u_isalpha(ch);
    if (letter && !in_word) ++words;
    in_word = letter;
  }
  return words >= 2;
}

// Below this many letters a word before a capitalised word the
// dictionaries take is a given name before its surname ("Bjorn Reese",
// "Filip Van Raemdonck"); a longer one is a word misspelt, opening the
// sentence before its subject ("Aparently Google sends").
constexpr int32_t kGivenName = 7;

// True when a capitalised word follows the token [start, end), blanks
// between, that makes it a name: a surname the dictionaries do not take
// ("Sundar Pichai once visited"), or one they take after a token as short
// as a given name (kGivenName). A capitalised word after a longer token is
// the subject of the sentence a misspelling opens ("Somtimes Mary bakes").
bool name_goes_on(const Dictionaries& dicts, const icu::UnicodeString& u, int32_t start,
                  int32_t end) {
  int32_t i = end;
  while (i < u.length() && (u.charAt(i) == ' ' || u.charAt(i) == 0xA0)) ++i;
  if (i == end || i + 1 >= u.length()) return false;
  if (!u_isupper(u.char32At(i)) || !u_islower(u.char32At(u.moveIndex32(i, 1)))) return false;
  int32_t to = i;
  while (to < u.length() &&
         (u_isalpha(u.char32At(to)) || u.char32At(to) == '\'' || u.char32At(to) == 0x2019))
    to = u.moveIndex32(to, 1);
  std::string next;
  u.tempSubStringBetween(i, to).toUTF8String(next);
  return !spelled(dicts, next) || end - start < kGivenName;
}

// True when the token ending at end is followed by a comma and an
// initial, as a name heads a citation ("Gonnet, G. H.", "Pothen, A.").
bool heads_citation(const icu::UnicodeString& u, int32_t end) {
  if (end >= u.length() || u.charAt(end) != ',') return false;
  int32_t i = end + 1;
  while (i < u.length() && u_isspace(u.charAt(i))) ++i;
  return i + 1 < u.length() && u_isupper(u.charAt(i)) && u.charAt(i + 1) == '.';
}

// True when the token at start opens a sentence: only blanks, quotes or
// an opening bracket stand between it and the text's start, a line's
// start (each block of text is a line) or a mark that ends a sentence.
bool opens_sentence(const icu::UnicodeString& u, int32_t start) {
  for (int32_t i = start; i > 0;) {
    i = u.moveIndex32(i, -1);
    const UChar32 ch = u.char32At(i);
    // The dot of an initial ends no sentence ("P. Gonnet", "A. Pothen").
    if (ch == '.' && i > 0 && u_isupper(u.charAt(i - 1)) && (i == 1 || !u_isalnum(u.charAt(i - 2))))
      return false;
    if (ch == '\n' || ch == '.' || ch == '!' || ch == '?' || ch == 0x2026) return true;
    if (u_isspace(ch) || ch == '"' || ch == '\'' || ch == '(' || ch == 0x201C || ch == 0x2018)
      continue;
    return false;
  }
  return true;
}

// The least words of a line in Title Case, and the small words such a
// line keeps in small letters ("How to Recieve Your Order from Us").
constexpr std::size_t kTitleWords = 4;
const std::set<std::string, std::less<>> MINOR_WORDS = {
    "a",  "an", "and", "as", "at",  "but", "by", "for", "from", "in",   "into",
    "of", "on", "or",  "so", "the", "to",  "up", "via", "vs",   "with", "yet"};

// True when the token [start, end) is the one word the dictionaries lack
// of a line in Title Case, of kTitleWords words or more, each capitalised
// but its small words: a heading's capitals, which say nothing of a name
// ("How To Recieve Your Order Faster"). A line of names holds more than
// one word the dictionaries lack ("Meet Rina Mondal At The Fair"), or the
// word beside a name the dictionaries take with its capital only, a given
// name beside its surname ("Meet Bjorn Reese At The Fair").
bool title_case_heading(const Dictionaries& dicts, const icu::UnicodeString& u, int32_t start,
                        int32_t end) {
  int32_t from = start, to = end;
  while (from > 0 && u.charAt(from - 1) != '\n') --from;
  while (to < u.length() && u.charAt(to) != '\n') ++to;
  // The line's words: where each begins, and its text.
  std::vector<std::pair<int32_t, std::string>> words;
  for (int32_t i = from; i < to;) {
    if (!u_isalpha(u.char32At(i))) {
      i = u.moveIndex32(i, 1);
      continue;
    }
    int32_t j = i;
    while (j < to && (u_isalpha(u.char32At(j)) || u.charAt(j) == '\'' || u.charAt(j) == 0x2019))
      j = u.moveIndex32(j, 1);
    words.emplace_back(i, "");
    u.tempSubStringBetween(i, j).toUTF8String(words.back().second);
    i = j;
  }
  if (words.size() < kTitleWords) return false;
  for (std::size_t k = 0; k < words.size(); ++k) {
    const auto& [at, w] = words[k];
    if (at == start) continue;
    if (!u_isupper(u.char32At(at))) {
      if (!MINOR_WORDS.count(w)) return false;
      continue;
    }
    if (!capitalised(icu::UnicodeString::fromUTF8(w))) continue;
    if (!spelled(dicts, w)) return false;
    const bool beside = (k > 0 && words[k - 1].first == start) ||
                        (k + 1 < words.size() && words[k + 1].first == start);
    if (beside && !spelled(dicts, ascii_lower(w))) return false;
  }
  return true;
}

// The words that put a day or a month after them ("on Monday", "in June",
// "every Friday", "last March", "next Tuesday").
const std::set<std::string, std::less<>> DATE_WORDS = {"on", "in", "every", "last", "next"};

// The word before start, in lower case: "" when a mark other than blanks
// stands between.
std::string word_before(const icu::UnicodeString& u, int32_t start) {
  int32_t i = start;
  while (i > 0 && u_isspace(u.char32At(u.moveIndex32(i, -1)))) i = u.moveIndex32(i, -1);
  const int32_t end = i;
  while (i > 0 && u_isalpha(u.char32At(u.moveIndex32(i, -1)))) i = u.moveIndex32(i, -1);
  std::string w;
  u.tempSubStringBetween(i, end).toUTF8String(w);
  return ascii_lower(w);
}

// The most days a month has, and the digits of a year.
constexpr int kMonthDays = 31;
constexpr int32_t kYearDigits = 4;
// The endings an ordinal day is written with ("3rd", "21st").
const std::set<std::string, std::less<>> ORDINALS = {"st", "nd", "rd", "th"};

// What a number written in a date is.
enum class Figure { none, day, year };

// What the digits [from, to) of u are in a date: a day of the month (1 to
// 31, an ordinal's ending after it allowed, given as [to, after)) or a year
// of four digits.
Figure figure_of(const icu::UnicodeString& u, int32_t from, int32_t to, int32_t after) {
  std::string digits, ending;
  u.tempSubStringBetween(from, to).toUTF8String(digits);
  u.tempSubStringBetween(to, after).toUTF8String(ending);
  if (digits.empty() || digits.size() > static_cast<std::size_t>(kYearDigits)) return Figure::none;
  if (!ending.empty() && !ORDINALS.count(ascii_lower(ending))) return Figure::none;
  const int value = std::stoi(digits);
  if (digits.size() <= 2 && value >= 1 && value <= kMonthDays) return Figure::day;
  return ending.empty() && to - from == kYearDigits ? Figure::year : Figure::none;
}

// True when the character at i joins a number to the one after it, as a
// time, a decimal or a range does ("12:30", "3.5", "3-4").
bool joins_numbers(const icu::UnicodeString& u, int32_t i) {
  if (i >= u.length()) return false;
  const UChar32 ch = u.char32At(i);
  const int32_t next = u.moveIndex32(i, 1);
  return (ch == ':' || ch == '.' || ch == ',' || ch == '/' || ch == '-') && next < u.length() &&
         u_isdigit(u.char32At(next));
}

// The number that stands straight before `start` on its line, blanks
// between ("3 Decembar", "on 12 Mondey").
Figure figure_before(const icu::UnicodeString& u, int32_t start) {
  int32_t i = start;
  while (i > 0 && u_isblank(u.char32At(u.moveIndex32(i, -1)))) i = u.moveIndex32(i, -1);
  if (i == start) return Figure::none;
  const int32_t after = i;
  while (i > 0 && u_isalpha(u.char32At(u.moveIndex32(i, -1))) && after - i < 2)
    i = u.moveIndex32(i, -1);
  const int32_t to = i;
  while (i > 0 && u_isdigit(u.char32At(u.moveIndex32(i, -1)))) i = u.moveIndex32(i, -1);
  if (i == to) return Figure::none;
  if (i > 0) {
    const int32_t back = u.moveIndex32(i, -1);
    if (u_isalnum(u.char32At(back)) || joins_numbers(u, back)) return Figure::none;
  }
  return figure_of(u, i, to, after);
}

// The number that stands straight after `end` on its line, blanks between
// ("Decembar 3", "Octobar 2024"); its end in `to`.
Figure figure_after(const icu::UnicodeString& u, int32_t end, int32_t& to) {
  int32_t i = end;
  while (i < u.length() && u_isblank(u.char32At(i))) i = u.moveIndex32(i, 1);
  if (i == end) return Figure::none;
  const int32_t from = i;
  while (i < u.length() && u_isdigit(u.char32At(i))) i = u.moveIndex32(i, 1);
  const int32_t digits_end = i;
  while (i < u.length() && u_isalpha(u.char32At(i)) && i - digits_end < 2) i = u.moveIndex32(i, 1);
  if (digits_end == from || (i < u.length() && u_isalnum(u.char32At(i))) || joins_numbers(u, i))
    return Figure::none;
  to = i;
  return figure_of(u, from, digits_end, i);
}

// True when a month's name, as English writes it in a date, stands
// straight after `end` on its line, blanks between ("3 December").
bool month_after(const icu::UnicodeString& u, int32_t end) {
  int32_t i = end;
  while (i < u.length() && u_isblank(u.char32At(i))) i = u.moveIndex32(i, 1);
  const int32_t from = i;
  while (i < u.length() && u_isalpha(u.char32At(i))) i = u.moveIndex32(i, 1);
  if (i == from || i == end) return false;
  std::string w;
  u.tempSubStringBetween(from, i).toUTF8String(w);
  return month_name(ascii_lower(w));
}

// True when the token [start, end), a word built on the name of a day or a
// month (`kind`), makes one date with a number beside it on its line: a
// day before it ("3 Decembar", "on 12 Mondey"), a month's day or year
// after it ("Decembar 3", "Octobar 2024"), a day's date after a day and
// its comma ("Mondey, 3 December"); or stands after a word that puts a
// day or a month after it ("on Mondey"). A name built on one stands
// elsewhere, a number in the next cell, on the next line, after a comma
// or a year before it ("Rina Mondal" │ "12", "Rina Mondal, 3 loaves",
// "In 2024 Sundar Pichai visited").
bool stands_as_date(const icu::UnicodeString& u, int32_t start, int32_t end, Calendar kind) {
  if (figure_before(u, start) == Figure::day) return true;
  int32_t to = end;
  if (kind == Calendar::month && figure_after(u, end, to) != Figure::none) return true;
  if (kind == Calendar::day && end < u.length() && u.charAt(end) == ',' &&
      figure_after(u, end + 1, to) == Figure::day && month_after(u, to))
    return true;
  return DATE_WORDS.count(word_before(u, start)) > 0;
}

// The words of a text the dictionaries question, and, in English, those of
// them whose capital is no name's (`opening`): one opening a sentence,
// whose capital is the sentence's (a word the text also writes with its
// capital inside a sentence is a name's), and a day or a month misspelt,
// which English writes with a capital wherever it stands ("moved to
// Wensday", "early Decmber", "on 3 Decembar").
struct Questioned {
  std::vector<std::string> words;
  std::vector<std::string> opening;
  // Those of `opening` written in a line in Title Case, whose capitals
  // are the heading's: the page's title writing one is no sign of a name.
  std::vector<std::string> headed;
};

// The words of text the dictionaries question; judged holds the verdict
// of each English word already read by its shape, a batch's pages sharing
// their words.
Questioned questioned(const Dictionaries& dicts, const std::string& text,
                      const std::string& primary, std::map<std::string, bool>& judged) {
  const bool english = primary == "en";
  Questioned out;
  std::set<std::string> named;  // questioned words capitalised inside a sentence
  std::set<std::string> dated;  // days and months misspelt where a date stands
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
    // A token joined to another by a hyphen, a dot, a slash or a colon is
    // a version, a path, a file or program name, or a compound the
    // dictionary would split ("dpkg-statoverride", "std/tempfiles",
    // "pre-release"): it is not read at all.
    auto [from, to] = whole_token(u, start, end);
    read_to = to;
    if (from != start || to != end) continue;
    std::string w;
    u.tempSubStringBetween(start, end).toUTF8String(w);
    // An e-mail address or a web address is one token to ICU, and no word.
    if (w.find('@') != std::string::npos || w.find("://") != std::string::npos) continue;
    if (!spellable(w) || spelled(dicts, w)) continue;
    const bool title_case = english && capitalised(u.tempSubStringBetween(start, end));
    // A day or a month misspelt is one wherever it stands; one with its
    // ending changed only where a date stands ("on Mondey", "in Octobar
    // 2024"), as elsewhere it is a name ("Rina Mondal", "The band Octobre").
    const Calendar built_on =
        title_case ? calendar_name_ending_changed(ascii_lower(w)) : Calendar::none;
    const bool misdated =
        title_case && (calendar_name_misspelt(ascii_lower(w)) ||
                       (built_on != Calendar::none && stands_as_date(u, start, end, built_on)));
    // Built on one where no date stands, it is a name ("Octobre played
    // that night", "Novembre, a café by the quay").
    if (built_on != Calendar::none && !misdated) continue;
    if (english && !misdated) {
      auto [at, fresh] = judged.try_emplace(w, false);
      if (fresh) at->second = mistyped_english(dicts, w);
      if (!at->second) continue;
    }
    out.words.push_back(w);
    if (!english || !u_isupper(u.char32At(start))) continue;
    if (misdated) {
      out.opening.push_back(w);
      dated.insert(w);
      continue;
    }
    if (title_case && title_case_heading(dicts, u, start, end)) {
      out.opening.push_back(w);
      out.headed.push_back(w);
      continue;
    }
    // An acronym or a name with capitals inside ("MDN", "LXQt") is no
    // word a sentence's capital begins.
    if (!title_case || heads_citation(u, end) || name_goes_on(dicts, u, start, end) ||
        !sentence_follows(u, end))
      continue;
    if (opens_sentence(u, start)) {
      out.opening.push_back(w);
    } else {
      named.insert(w);
    }
  }
  // A word written with its capital inside a sentence too is a name
  // wherever it stands; a day or a month misspelt where a date stands
  // never is.
  auto name = [&](const std::string& w) { return named.count(w) > 0 && !dated.count(w); };
  std::erase_if(out.opening, name);
  std::erase_if(out.headed, name);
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
  std::map<std::string, bool> judged;  // English words read by their shape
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
      if (const Dictionaries& dicts = dictionaries(primary); !dicts.empty()) {
        a["checked"] = true;
        Questioned q = questioned(dicts, text, primary, judged);
        a["spell"] = std::move(q.words);
        a["opening"] = std::move(q.opening);
        a["headed"] = std::move(q.headed);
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
