// A word the dictionaries lack, read by its shape: a typing slip away from
// a dictionary word, or a name or term of its own.
#include "typo.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>
#include <vector>
#include "core/name_hash.h"

namespace zelto::textcheck {

namespace {

// Tokens of this many letters or fewer are names ("popt", "zfs", "tty"):
// a letter changed anywhere in them makes some dictionary word.
constexpr std::size_t kShort = 4;
// The least letters of a word read for two letters left out together
// ("lexographical", "heteroscedascity"); in a shorter one two letters
// added make a word of too many names.
constexpr std::size_t kTwoLeftOut = 10;
// The least letters of a dictionary word an inflection's ending is put to.
constexpr std::size_t kLeastStem = 4;
// The least letters of a compound's first part and of its last: a short
// ending ("ban"+"cha") is too short to tell a compound from a word the
// dictionary lacks, unless the first part is a long word ("back"+"end").
constexpr std::size_t kLeastPart = 3;
constexpr std::size_t kLeastLastPart = 4;
constexpr std::size_t kLongFirstPart = 4;

// Prefixes English writes against a word whole ("unnormalized",
// "subarrays", "preinitialized", "multiuser").
constexpr std::array<std::string_view, 24> kPrefixes = {
    "un",    "re",   "de",    "pre",   "sub",  "non",  "multi",  "inter",
    "intra", "over", "under", "super", "semi", "mis",  "dis",    "anti",
    "auto",  "co",   "bi",    "micro", "meta", "post", "pseudo", "hyper"};
// Short words a compound of a technical text is never made of: joined to
// another they are a space left out ("andthe", "everytime", "ofthe").
constexpr std::array<std::string_view, 43> kFunctionWords = {
    "the",   "and",  "for",  "with", "that", "this",  "from",  "not",   "are",  "was",  "you",
    "his",   "her",  "its",  "our",  "all",  "but",   "can",   "has",   "had",  "have", "into",
    "onto",  "than", "then", "them", "they", "there", "these", "those", "what", "when", "where",
    "which", "who",  "why",  "how",  "will", "would", "each",  "every", "some", "one"};
// Endings of an inflection a dictionary word takes whole ("quarked",
// "seeked", "alphabetics").
constexpr std::array<std::string_view, 6> kEndings = {"s", "es", "ed", "ing", "er", "ers"};
// The three consonants an English word may open on; a token opening on
// three others is a program's name ("stdin", "fflag").
constexpr std::array<std::string_view, 11> kOnsets = {"scr", "spl", "spr", "str", "thr", "shr",
                                                      "sch", "chr", "phr", "sph", "scl"};
// The commonest words of English, whose slips are the commonest typos:
// one of them with two letters swapped or one left out ("teh", "taht",
// "wich", "jsut", "adn") is no name, however short.
constexpr std::array<std::string_view, 40> kCommonWords = {
    "the",  "and",   "that",  "which", "with",  "what",   "this",  "they",  "them", "then",
    "than", "their", "there", "from",  "have",  "just",   "your",  "when",  "were", "been",
    "also", "only",  "some",  "would", "could", "should", "about", "into",  "know", "does",
    "here", "where", "will",  "more",  "most",  "such",   "each",  "other", "very", "because"};
// The least letters of a word read for a slip at its first letter: a
// shorter one is as often a name one key from a word ("vlan", "vite").
constexpr std::size_t kFirstLetter = 5;
// Below this many letters a word whose first letter stands before a
// dictionary word is a name made on that word ("vhost" of "host", never a
// slip of "ghost").
constexpr std::size_t kLetterOnAWord = 6;
// The least letters of a word read for its first letter left out: a
// shorter one is as often a name written on a word ("ismark" of
// g_unichar_ismark beside "mismark").
constexpr std::size_t kDroppedFirst = 7;
// The names of the days and the months, and the least letters of a word
// read as one misspelt: a shorter one is an abbreviation ("Sat", "Weds").
constexpr std::array<std::string_view, 19> kCalendarNames = {
    "monday",  "tuesday",   "wednesday", "thursday", "friday",  "saturday", "sunday",
    "january", "february",  "march",     "april",    "may",     "june",     "july",
    "august",  "september", "october",   "november", "december"};
// The days come first, then the months.
constexpr std::size_t kWeekDays = 7;
constexpr std::size_t kLeastCalendarWord = 5;
// From this many letters a name is read for two slips.
constexpr std::size_t kTwoSlipsName = 7;

// The least letters of a word read for two slips of the ear ("definatly",
// "occurance", "maintainance"): a shorter one two vowels or doublings from
// a word is as often a name or a term ("nodejs", "upsert").
constexpr std::size_t kTwoSlips = 7;
// The vowels an unstressed syllable blurs into one sound, so one is
// written for another ("seperate", "definate", "occurance").
constexpr std::string_view kBlurred = "aei";

// The letter keys row by row, each row a half key right of the one above.
constexpr std::array<std::string_view, 3> kRows = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& words, std::string_view w) {
  return std::find(words.begin(), words.end(), w) != words.end();
}

bool vowel(char ch) {
  return std::string_view("aeiou").find(ch) != std::string_view::npos;
}

// True when the keys of a and b touch.
bool beside(char a, char b) {
  int ra = -1, ca = 0, rb = -1, cb = 0;
  for (int r = 0; r < static_cast<int>(kRows.size()); ++r) {
    if (auto at = kRows[r].find(a); at != std::string_view::npos) ra = r, ca = static_cast<int>(at);
    if (auto at = kRows[r].find(b); at != std::string_view::npos) rb = r, cb = static_cast<int>(at);
  }
  if (ra < 0 || rb < 0) return false;
  if (ra == rb) return ca - cb == 1 || cb - ca == 1;
  // A key touches the two of the row below at its own column and the one
  // before it.
  if (ra + 1 == rb) return cb == ca || cb == ca - 1;
  if (rb + 1 == ra) return ca == cb || ca == cb - 1;
  return false;
}

// True when typing `typed` where `meant` stands, after the letter `prev`,
// is a slip of the hand or of the sound heard: a vowel for a vowel, a key
// beside it, "z" for the "s" of "busy" or "exercise", "s" for the "z" of
// "crazy". An "s" for the "z" after an "i" or a "y" is the other spelling
// ("-ise", "-yse" of "-ize", "-yze").
bool struck_for(char prev, char meant, char typed) {
  if (typed == 's' && meant == 'z') return prev != 'i' && prev != 'y';
  return (vowel(meant) && vowel(typed)) || beside(meant, typed);
}

// True when two letters swapped or one left out past the first made w from
// one of the commonest words ("teh", "taht", "wich").
bool common_word_slipped(std::string_view w) {
  for (std::string_view c : kCommonWords) {
    if (c.size() == w.size()) {
      for (std::size_t i = 0; i + 1 < w.size(); ++i) {
        std::string s(w);
        std::swap(s[i], s[i + 1]);
        if (s == c) return true;
      }
    } else if (c.size() == w.size() + 1) {
      // Never the first letter: "ith" is the i-th, not "with".
      for (std::size_t i = 1; i < c.size(); ++i) {
        if (c.substr(0, i) == w.substr(0, i) && c.substr(i + 1) == w.substr(i)) return true;
      }
    }
  }
  return false;
}

// True when w is a dictionary word whose first letter was struck for the
// key beside it ("wxample", "vustomer"), swapped with the second
// ("ebtween") or, in a word of kDroppedFirst letters or more, left out
// ("mportant"): never a letter added there ("kdialog", "lvalues", "gzip"
// are names on a word).
bool first_letter_slip(const Known& known, const std::string& w) {
  if (w.size() < kFirstLetter) return false;
  if (w.size() < kLetterOnAWord && known(w.substr(1))) return false;
  std::string c = w;
  std::swap(c[0], c[1]);
  if (known(c)) return true;
  for (char ch = 'a'; w.size() >= kDroppedFirst && ch <= 'z'; ++ch) {
    if (known(ch + w)) return true;
  }
  for (char ch = 'a'; ch <= 'z'; ++ch) {
    if (ch == w[0] || !beside(w[0], ch)) continue;
    c = w;
    c[0] = ch;
    if (known(c)) return true;
  }
  return false;
}

// True when one slip made w from a word known takes: a letter added, two
// swapped, one left out or one struck for another, never at the first
// letter, nor at the ending (a letter added last only where it doubles
// the one before: "untill"), where words differ by their inflection.
// With doubled_only, only a doubled letter or two swapped count; kept,
// when not npos, is a doubled letter's place no slip is read at.
bool one_slip(const Known& known, const std::string& w, bool doubled_only,
              std::size_t kept = std::string::npos) {
  const std::size_t n = w.size();
  for (std::size_t i = 1; i < n; ++i) {
    const bool doubled = w[i] == w[i - 1];
    if ((doubled_only || i + 1 == n) && !doubled) continue;
    if (doubled && (i == kept || i - 1 == kept)) continue;
    std::string c = w;
    if (known(c.erase(i, 1))) return true;
  }
  for (std::size_t i = 1; i + 1 < n; ++i) {
    std::string c = w;
    std::swap(c[i], c[i + 1]);
    if (c != w && known(c)) return true;
  }
  for (std::size_t i = 1; i < n; ++i) {
    for (char ch = 'a'; ch <= 'z'; ++ch) {
      if (doubled_only && ch != w[i - 1] && ch != w[i]) continue;
      std::string c = w;
      if (known(c.insert(i, 1, ch))) return true;
    }
  }
  if (doubled_only) return false;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    for (char ch = 'a'; ch <= 'z'; ++ch) {
      if (ch == w[i] || !struck_for(w[i - 1], ch, w[i])) continue;
      std::string c = w;
      c[i] = ch;
      if (known(c)) return true;
    }
  }
  return false;
}

// True when two letters left out together from w, past its first two
// and before its last, make a word known takes ("lexographical" of
// "lexicographical", "encounting" of "encountering").
bool two_left_out(const Known& known, const std::string& w) {
  for (std::size_t i = 2; i < w.size(); ++i) {
    for (char a = 'a'; a <= 'z'; ++a) {
      for (char b = 'a'; b <= 'z'; ++b) {
        std::string c = w;
        if (known(c.insert(i, {a, b}))) return true;
      }
    }
  }
  return false;
}

// True when a doubled letter of w was written single and a single one
// doubled in its place ("tommorow" of "tomorrow", "embaress"), past the
// first letter: one slip of the ear, two of the hand.
bool doubling_moved(const Known& known, const std::string& w) {
  for (std::size_t i = 2; i < w.size(); ++i) {
    if (w[i] != w[i - 1]) continue;
    std::string single = w;
    single.erase(i, 1);
    for (std::size_t j = 1; j < single.size(); ++j) {
      if (single[j] == single[j - 1] || (j + 1 < single.size() && single[j] == single[j + 1]))
        continue;
      std::string c = single;
      if (known(c.insert(j, 1, single[j]))) return true;
    }
  }
  return false;
}

// True when a vowel left out between two consonants made w from a word
// known takes: a syllable slurred ("diffrent", "intresting"), even where
// what is left reads as two words ("diff" + "rent"). Beside a vowel it is
// a word's other spelling or form ("resizable", "shapelist").
bool vowel_left_out(const Known& known, const std::string& w) {
  for (std::size_t i = 1; i < w.size(); ++i) {
    if (vowel(w[i - 1]) || vowel(w[i])) continue;
    for (char ch : std::string_view("aeiou")) {
      std::string c = w;
      if (known(c.insert(i, 1, ch))) return true;
    }
  }
  return false;
}

// True when a syllable of a vowel and a consonant was heard before that
// consonant and written too, doubling it, inside a long word that reads as
// a compound ("publically" of "publicly": "public" + "ally"). Two
// consonants taken out make another word too often ("refcounted",
// "recounted"), and so does a syllable taken out elsewhere
// ("unrepresentable", "colouriser").
bool syllable_added(const Known& known, const std::string& w) {
  if (w.size() < kTwoLeftOut) return false;
  for (std::size_t i = 2; i + 4 <= w.size(); ++i) {
    if (!vowel(w[i]) || vowel(w[i + 1]) || w[i + 2] != w[i + 1]) continue;
    std::string c = w;
    if (known(c.erase(i, 2))) return true;
  }
  return false;
}

// The words one slip of the ear makes of w, never at its first letter
// nor its last: one of the vowels an unstressed syllable blurs (kBlurred)
// for another or added, one of them left out beside another vowel ("ai"
// heard for "e"), a letter doubled or a doubled one written single, two
// letters beside each other swapped ("definatly" gives "definately").
std::vector<std::string> ear_slips(const std::string& w) {
  std::vector<std::string> out;
  const std::size_t n = w.size();
  auto blurred = [](char ch) { return kBlurred.find(ch) != std::string_view::npos; };
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (!blurred(w[i])) continue;
    for (char ch : kBlurred) {
      if (ch == w[i]) continue;
      out.push_back(w);
      out.back()[i] = ch;
    }
    if (vowel(w[i - 1]) || vowel(w[i + 1])) {
      out.push_back(w);
      out.back().erase(i, 1);
    }
  }
  for (std::size_t i = 1; i < n; ++i) {
    for (char ch : kBlurred) {
      out.push_back(w);
      out.back().insert(i, 1, ch);
    }
    out.push_back(w);
    if (w[i] == w[i - 1])
      out.back().erase(i, 1);
    else
      out.back().insert(i, 1, w[i - 1]);
    if (i + 2 < n && w[i] != w[i + 1]) {
      out.push_back(w);
      std::swap(out.back()[i], out.back()[i + 1]);
    }
  }
  return out;
}

// True when two slips of the ear (ear_slips) made w, a word of kTwoSlips
// letters or more, from a word known takes that opens and ends on the
// same two letters: "definatly" of "definitely", "occurance" of
// "occurrence", "maintainance" of "maintenance", "restaraunt" of
// "restaurant". A name or a term two such slips from a word mostly has
// another opening or ending ("termios" of "terms", "optimset" of
// "optimist") or an "o" or a "u" for another vowel ("globalns" of
// "globulins").
bool two_ear_slips(const Known& known, const std::string& w) {
  if (w.size() < kTwoSlips) return false;
  const std::string_view opening = std::string_view(w).substr(0, 2),
                         ending = std::string_view(w).substr(w.size() - 2);
  NameSet once_tried, looked_up;
  for (const std::string& once : ear_slips(w)) {
    if (!once_tried.insert(once).second) continue;
    for (const std::string& twice : ear_slips(once)) {
      if (twice == w || !twice.starts_with(opening) || !twice.ends_with(ending)) continue;
      if (looked_up.insert(twice).second && known(twice)) return true;
    }
  }
  return false;
}

// True when w is a word ending in "t" with an "h" after it, as "width" and
// "length" end ("heighth" of "height").
bool ordinal_ending(const Known& known, const std::string& w) {
  return w.size() > kShort + 1 && w.ends_with("th") && known(w.substr(0, w.size() - 1));
}

// True when an ending was put on a word's "y" after a consonant, which
// English makes an "i" ("copys" of "copies", "carryed" of "carried").
bool y_kept(const Known& known, const std::string& w) {
  for (auto [written, made] :
       {std::pair<std::string_view, std::string_view>{"ys", "ies"}, {"yed", "ied"}}) {
    if (w.size() < written.size() + 2 || !w.ends_with(written)) continue;
    const std::string stem = w.substr(0, w.size() - written.size());
    if (!vowel(stem.back()) && known(stem + std::string(made))) return true;
  }
  return false;
}

// The least letters of a compound read for a letter left out inside it
// ("suprise" of "surprise", which reads "sup" + "rise").
constexpr std::size_t kCompoundLeftOut = 7;

// True when a consonant slurred after a vowel, before another consonant,
// was left out of w, a compound, past its first two letters and before
// its last two, making it of a word known takes: the parts are the slip's
// chance ("suprise" of "surprise", "enviroment" of "environment"). A vowel
// or a consonant after a consonant put in makes a word of a compound too
// often ("resizable", "shapelist", "backend" of "backbend").
bool letter_left_out(const Known& known, const std::string& w) {
  if (w.size() < kCompoundLeftOut) return false;
  for (std::size_t i = 2; i + 2 <= w.size(); ++i) {
    if (!vowel(w[i - 1]) || vowel(w[i])) continue;
    for (char ch = 'a'; ch <= 'z'; ++ch) {
      if (vowel(ch) || ch == w[i] || ch == 'y') continue;
      std::string c = w;
      if (known(c.insert(i, 1, ch))) return true;
    }
  }
  return false;
}

// True when w ends on "full" after a word: English writes the ending
// "-ful" ("greatfull" of "grateful", "thankfull", "spoonfull"), and no
// word the dictionaries lack is a compound on "full".
bool full_for_ful(std::string_view w) {
  return w.size() >= kLeastPart + 4 && w.ends_with("full");
}

bool part(const Known& known, std::string_view p, std::size_t least) {
  return p.size() >= least && !among(kFunctionWords, p) && known(std::string(p));
}

// A word made of two dictionary words, or of a prefix and one
// ("bitfield", "runlevel", "manpage", "backend", "unnormalized").
bool compound(const Known& known, std::string_view w) {
  for (std::size_t i = 2; i + kLeastPart <= w.size(); ++i) {
    const std::string_view left = w.substr(0, i), right = w.substr(i);
    // A prefix, a word or not ("inter"), takes a word of four letters.
    const std::size_t least =
        left.size() >= kLongFirstPart && !among(kPrefixes, left) ? kLeastPart : kLeastLastPart;
    if (part(known, right, least) && (among(kPrefixes, left) || part(known, left, kLeastPart)))
      return true;
  }
  return false;
}

// A function word joined to a word: a space left out ("andthe",
// "everytime").
bool space_left_out(const Known& known, std::string_view w) {
  for (std::size_t i = kLeastPart; i + kLeastPart <= w.size(); ++i) {
    const std::string_view left = w.substr(0, i), right = w.substr(i);
    if ((among(kFunctionWords, left) && known(std::string(right))) ||
        (among(kFunctionWords, right) && known(std::string(left))))
      return true;
  }
  return false;
}

// Where w is a dictionary word with an inflection's ending: npos when it
// is none, else the place of the letter the ending doubled, or w's size
// when none was doubled. Only "l" is doubled, as British English writes
// it ("journalling", "labelled"); an "e" kept before "-ing" or "-ed" is
// a slip ("hopeing"), not an inflection.
std::size_t inflected(const Known& known, std::string_view w) {
  for (std::string_view ending : kEndings) {
    if (w.size() < ending.size() + kLeastStem || !w.ends_with(ending)) continue;
    const std::string stem(w.substr(0, w.size() - ending.size()));
    if (ending != "s" && stem.back() == 'e') continue;
    if (ending == "s" && stem.back() == 's') continue;
    if (known(stem)) return w.size();
    if (ending != "s" && ending != "es" && stem.ends_with("ll") &&
        known(stem.substr(0, stem.size() - 1)))
      return stem.size() - 1;
  }
  return std::string_view::npos;
}

bool opens_on_three_consonants(std::string_view w) {
  auto consonant = [](char ch) { return !vowel(ch) && ch != 'y'; };
  return w.size() > 3 && consonant(w[0]) && consonant(w[1]) && consonant(w[2]) &&
         !among(kOnsets, w.substr(0, 3));
}

// True when a "z" typed for an "s" past the first letter made w from a
// word known takes ("buzy"). After an "i" or a "y" the "s" must be every
// spelling's (`everywhere`: "exercise", "surprise"), as "-ise" and "-ize"
// are two spellings of one word ("preinitialised" of the British
// dictionary is "preinitialized").
bool z_for_s(const Known& known, const Known& everywhere, const std::string& w) {
  for (std::size_t i = 1; i < w.size(); ++i) {
    if (w[i] != 'z') continue;
    std::string c = w;
    c[i] = 's';
    const bool alternates = w[i - 1] == 'i' || w[i - 1] == 'y';
    if (alternates ? everywhere(c) : known(c)) return true;
  }
  return false;
}

// The slips between a and b: letters added, left out, struck for others
// or two beside each other swapped (the optimal alignment distance).
std::size_t slips_between(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t struck = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + struck});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

namespace {

// How w is written against the name of a day or a month.
enum class Against { apart, misspelt, ending_changed };

// How w, a word in small letters, stands against name: one slip from it
// (two for a name of kTwoSlipsName letters or more), first letter kept,
// never the name itself or cut short; of those, the name with letters put
// after it ("aprile", "junee", "marchi") is a name of its own, and the
// name with its last two letters changed, as long as the name
// ("mondal", "sundar", "octobre", "mondey", "decembar"), is as often a
// name as a misspelling.
Against against(std::string_view w, std::string_view name) {
  if (w.size() < kLeastCalendarWord || name[0] != w[0] || name.starts_with(w) || name == w)
    return Against::apart;
  const std::size_t most = name.size() >= kTwoSlipsName ? 2 : 1;
  if (slips_between(w, name) > most) return Against::apart;
  if (w.size() < name.size() || !w.starts_with(name.substr(0, name.size() - 2)))
    return Against::misspelt;
  return w.size() == name.size() ? Against::ending_changed : Against::apart;
}

// The name of kCalendarNames w stands against as `how`, or npos.
std::size_t against_any(std::string_view w, Against how) {
  for (std::size_t i = 0; i < kCalendarNames.size(); ++i) {
    if (against(w, kCalendarNames[i]) == how) return i;
  }
  return std::string_view::npos;
}

}  // namespace

bool calendar_name_misspelt(const std::string& w) {
  return against_any(w, Against::misspelt) != std::string_view::npos;
}

Calendar calendar_name_ending_changed(const std::string& w) {
  const std::size_t at = against_any(w, Against::ending_changed);
  if (at == std::string_view::npos) return Calendar::none;
  return at < kWeekDays ? Calendar::day : Calendar::month;
}

bool month_name(std::string_view w) {
  return std::find(kCalendarNames.begin() + kWeekDays, kCalendarNames.end(), w) !=
         kCalendarNames.end();
}

bool mistyped(const Known& known, const std::string& w, const Known& everywhere) {
  const Known& every = everywhere ? everywhere : known;
  const std::size_t n = w.size();
  if (common_word_slipped(w)) return true;
  if (n <= kShort) return n == kShort && z_for_s(known, every, w);
  if (y_kept(known, w)) return true;
  if (n == kShort + 1 && w.back() == 's') return false;
  // A slip at the first letter may open a word on three consonants
  // ("snswer"), which names open on too ("stdin").
  if (opens_on_three_consonants(w)) return first_letter_slip(known, w);
  // A "z" for an "s" is a slip whatever the word's parts ("com" +
  // "prize" of "comprize").
  if (space_left_out(known, w) || z_for_s(known, every, w)) return true;
  if (doubling_moved(known, w) || ordinal_ending(known, w)) return true;
  if (const std::size_t doubled = inflected(known, w); doubled != std::string::npos)
    return one_slip(known, w, true, doubled);
  if (compound(known, w))
    return one_slip(known, w, true) || vowel_left_out(known, w) || syllable_added(known, w) ||
           letter_left_out(known, w) || full_for_ful(w);
  return one_slip(known, w, false) || (n >= kTwoLeftOut && two_left_out(known, w)) ||
         first_letter_slip(known, w) || two_ear_slips(known, w);
}

}  // namespace zelto::textcheck
