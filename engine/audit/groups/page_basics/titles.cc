// Title, meta description and text style checks: presence, emptiness,
// length and repeats of titles and descriptions, emoji in them, and
// decorative symbols or runs of exclamation marks in the body text.
#include "core/text.h"
#include "page_basics.h"

namespace zelto::checks::page_basics {

namespace {

// Arrows (not ↑, ↓ or ↕), and the symbols decoration uses beside
// them: stars, check and cross marks, pointers; as character class bodies.
const std::string ARROWS =
    "\\x{2190}\\x{2192}\\x{2194}\\x{2196}-\\x{21FF}\\x{27A1}\\x{2794}\\x{279C}\\x{27A4}"
    "\\x{2B05}-\\x{2B07}";
const std::string SYMBOLS = ARROWS +
                            "\\x{2605}\\x{2606}\\x{2714}\\x{2713}\\x{2705}\\x{274C}\\x{2716}"
                            "\\x{25BA}\\x{25B6}\\x{2023}\\x{261B}\\x{261E}\\x{1F449}\\x{1F448}";
// A line break of the page's source, as prose_text writes it.
const std::string SOURCE_BREAK(1, PROSE_SOURCE_BREAK);
// A left arrow written against a right one is one two-way arrow ("prune
// local ←→ remote references", "A ⇐⇒ B").
const std::string PAIRED = "\\x{2190}\\x{2192}|\\x{21D0}\\x{21D2}";
// One decorative symbol: a two-way arrow written as a pair counts once.
const Regex DECOR("(?:" + PAIRED + "|[" + SYMBOLS + "])");
const Regex EMOJI(
    "[\\x{1F000}-\\x{1FAFF}\\x{2600}-\\x{27BF}\\x{2B00}-\\x{2BFF}\\x{FE0F}\\x{2190}-\\x{21FF}"
    "\\x{2700}-\\x{27BF}\\x{2300}-\\x{23FF}\\x{25A0}-\\x{25FF}]");
// Exclamation marks written against a name are notation ("!!foo", a
// quoted "!!!lang"), never a run that shouts: the run is taken whole.
const Regex BANGS("!{2,}+(?![\\p{L}\\p{N}_])");
// A symbol written between two words with no space ("Preferences→Team",
// "a→b") is notation: a path through menus or a mapping, not decoration.
// A pair is one arrow, never parted ("local←→" with a line break after).
const Regex JOINED("(?<=\\S)(?:" + PAIRED + "|(?!" + PAIRED + ")[" + SYMBOLS + "])(?=\\S)");
// An arrow between two terms of one run of text, with or without a blank
// on each side, is notation: a menu path ("Settings → Privacy → Cookies",
// "F10 → Help"), a sequence ("oldstable → stable → testing", which
// prose_text writes with U+FFFC in place of the code) or a mapping
// ("* → any characters", "\"~\" → the home folder"). An arrow that begins
// or ends its run ("Older posts →" at a link's end, "→ Read more") is not.
// A term is any run of marks but a decorative symbol: names, quotes, paths
// and a program's notation (":/!!foo"); what precedes the arrow ends no
// sentence or clause, nor does a line break of the source (SOURCE_BREAK).
const std::string TERM_BEFORE = "[^\\s" + SOURCE_BREAK + SYMBOLS + "!?,;:]";
const std::string TERM_AFTER = "[^\\s" + SOURCE_BREAK + SYMBOLS + "]";
const std::string ARROW = "(?:" + PAIRED + "|[" + ARROWS + "])";
// A two-way arrow: a pair, or one symbol pointing both ways.
const std::string BOTH_WAYS =
    "(?:" + PAIRED + "|[\\x{2194}\\x{21AD}\\x{21C4}\\x{21C6}\\x{21CB}\\x{21CC}\\x{21D4}\\x{21F9}])";
// The white space an arrow takes beside it: any within its line (a tab, a
// no-break space, a line break of the source, which a browser shows as a
// blank), never the end of a paragraph or a block, after which the next
// run of text begins ("…our loaves.⏎←→ Swipe to see more").
const std::string GAP = "(?:[^\\S\\n]|" + SOURCE_BREAK + ")*";
const Regex BETWEEN_TERMS("(?<=" + TERM_BEFORE + ")" + GAP + ARROW + GAP + "(?=" + TERM_AFTER +
                          ")");
// A two-way arrow between two terms is notation whatever follows it: an
// equivalence or a mapping both ways ("prune local ←→ remote-references as
// a function of the refspec", "A ⇔ B"), never a pointer to read on.
const Regex TWO_WAY(GAP + BOTH_WAYS + GAP);
// A path is a run of short terms: the words after an arrow, up to the next
// arrow, the line's end or a mark that ends a clause, are a term of at most
// kTermWords words ("Privacy", "Save As", "the home folder"), or a
// sentence ("Big news → our new shop opens on Monday…"), which makes the
// arrow decoration. An arrow that follows a term of a path continues it
// ("Settings → Privacy → Cookies to clear them").
constexpr std::size_t kTermWords = 4;
// A method's name as a reference of Ruby writes it, "#" or "." before it,
// "?", "!" or "=" ending it and its arguments after it, and the arrow
// after it to the type it returns ("#<strong>reader?</strong> ⇒ Boolean",
// "#save! ⇒ void", "#call(request) ⇒ Array(Numeric,Hash,Array<String>)"):
// notation, though the name's last mark ends a clause elsewhere ("Ready? →
// Sign up") and the type reads as several words. The name's text stands
// apart from its "#" where a page sets it in its own element ("# reader?").
// Only a link's words or a signature's are read for it: in prose "#" opens
// a hashtag ("Follow #teatime → for news").
const Regex RETURN_ARROW(
    "((?:^|(?<=[\\s\\x{FFFC}]))(?:#|\\.|::) ?[\\p{L}_][\\p{L}\\p{N}_]*[?!=]?(?: "
    "?\\([^()\\n]*\\))?)" +
    GAP + ARROW);
// A quoted name or a piece of program text against the arrow is a term
// of notation whatever follows it: a menu item in quotes (Under "Tasks" →
// "Localization" aptitude lists…), a mapping of code to its meaning
// ("[…] → any one of the characters in …").
const Regex QUOTED_BEFORE("[\"'\\x{201D}\\x{2019}\\x{BB}\\x{FFFC}]$");
const Regex QUOTED_AFTER("^[\"'\\x{201C}\\x{2018}\\x{AB}\\x{FFFC}]");
// A term ends where a clause or a line ends, or where a line of the
// source ends before a capital, the next sentence ("title → name⏎This
// implements…"); a sentence the source goes on with in small letters is
// one ("Big news → our new⏎shop opens on Monday").
const Regex CLAUSE_END("[.;!?\\x{2026},:](?=\\s|$)|\n|" + SOURCE_BREAK + "(?=\\s*\\p{Lu})");
const Regex WORD("[\\p{L}\\p{N}]+(?:['\\x{2019}][\\p{L}]+)*");
// A link's or a button's words are one run with the words around them
// (prose_text marks where they begin and end): an arrow outside them, after
// one's end or before one's start, is between the linked names
// ("<a>Settings</a> → <a>Privacy</a>", "<a>gsize</a> → <a>guint</a>"),
// while one within a link's words at its end or start ("<a>Older posts
// →</a>") ends or begins that run. Every other mark ends a run.
const std::string LINK_START(1, PROSE_LINK_START);
const std::string LINK_END(1, PROSE_LINK_END);
const Regex AFTER_LINK(" ?" + LINK_END + GAP + "(?=[" + ARROWS + "])");
const Regex BEFORE_LINK("(?<=[" + ARROWS + "])" + GAP + LINK_START + " ?");
const std::string SIGNATURE_START(1, PROSE_SIGNATURE_START);
const std::string SIGNATURE_END(1, PROSE_SIGNATURE_END);
const Regex LINK_EDGE("[" + LINK_START + LINK_END + SIGNATURE_START + SIGNATURE_END + "]");

// The words of t from `from` up to the next arrow between terms (`next`,
// npos for none), the clause's end or the line's.
std::size_t words_after(const std::string& t, std::size_t from, std::size_t next) {
  std::size_t to = next == std::string::npos ? t.size() : next;
  if (auto end = CLAUSE_END.search(t, from); end && end->start() < to) to = end->start();
  return WORD.findall(std::string_view(t).substr(from, to - from)).size();
}

// t with every arrow of a path or a mapping made a blank: what is left
// are the arrows that decorate.
std::string without_notation(const std::string& t) {
  const auto arrows = BETWEEN_TERMS.finditer(t);
  std::string out;
  std::size_t copied = 0;
  bool continues = false;  // the arrow before led a term that ends here
  for (std::size_t i = 0; i < arrows.size(); ++i) {
    const auto& m = arrows[i];
    std::size_t next = i + 1 < arrows.size() ? arrows[i + 1].start() : std::string::npos;
    const std::size_t term = words_after(t, m.end(), next);
    // The term reaches the next arrow when no clause or line ends between.
    const bool leads_on = next != std::string::npos && term <= kTermWords &&
                          !CLAUSE_END.test(std::string_view(t).substr(m.end(), next - m.end()));
    const bool quoted = QUOTED_BEFORE.test(std::string_view(t).substr(0, m.start())) ||
                        QUOTED_AFTER.test(std::string_view(t).substr(m.end()));
    const bool two_way =
        TWO_WAY.fullmatch(std::string_view(t).substr(m.start(), m.end() - m.start())).has_value();
    if (term <= kTermWords || continues || quoted || two_way) {
      out.append(t, copied, m.start() - copied);
      out += ' ';
      copied = m.end();
    }
    continues = leads_on;
  }
  out.append(t, copied, std::string::npos);
  return out;
}

// t with the arrow after each method's name a link's or a signature's words
// write (RETURN_ARROW) made a blank. A signature's words are one run, the
// links inside it too.
std::string return_arrows_dropped(const std::string& t) {
  std::string out;
  std::size_t at = 0;
  while (at < t.size()) {
    const std::size_t open = t.find_first_of(LINK_START + SIGNATURE_START, at);
    if (open == std::string::npos) break;
    const char close = t[open] == PROSE_LINK_START ? PROSE_LINK_END : PROSE_SIGNATURE_END;
    std::size_t end = t.find(close, open + 1);
    if (end == std::string::npos) end = t.size();
    out.append(t, at, open + 1 - at);
    std::string inner = t.substr(open + 1, end - open - 1);
    if (close == PROSE_SIGNATURE_END) inner = LINK_EDGE.sub("", inner);
    out += RETURN_ARROW.sub("\\1 ", inner);
    at = end;
  }
  out.append(t, std::min(at, t.size()), std::string::npos);
  return out;
}

// prose_text(d) with the links' marks read as above and the return arrows
// of a reference's methods made blanks: lines of runs of text.
std::string runs_of_text(const Doc& d) {
  std::string t = BEFORE_LINK.sub(" ", AFTER_LINK.sub(" ", return_arrows_dropped(prose_text(d))));
  return LINK_EDGE.sub("\n", t);
}

}  // namespace

DocPredicate no_title(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    if (!d) return from_export(*r, u, "title", "no title in the export");
    return heads(r->c, u, *d).titles.empty() ? "no title element" : "";
  };
}

DocPredicate empty_title(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    const Heads& h = heads(r->c, u, *d);
    if (h.titles.empty()) return {};
    for (const auto& t : h.titles) {
      if (!t.empty()) return {};
    }
    return "title element with no text";
  };
}

DocPredicate long_title(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    auto L = titles_of(*r, u, d);
    if (L.empty() || length(L.front()) <= 60) return {};
    return "title " + std::to_string(length(L.front())) + " characters";
  };
}

DocPredicate short_title(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    auto L = titles_of(*r, u, d);
    if (L.empty()) return {};
    std::size_t n = length(L.front());
    if (n < 1 || n > 29) return {};
    return "title " + std::to_string(n) + " characters";
  };
}

DocPredicate many_titles(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    const Heads& h = heads(r->c, u, *d);
    auto n = h.titles.size();
    return n >= 2 ? std::to_string(n) + " title elements" : "";
  };
}

DocPredicate no_desc(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    if (!d) return from_export(*r, u, "meta description", "no meta description in the export");
    const Heads& h = heads(r->c, u, *d);
    return h.descs.empty() ? "no meta description" : "";
  };
}

DocPredicate empty_desc(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    const Heads& h = heads(r->c, u, *d);
    auto l = h.descs;
    if (l.empty()) return {};
    for (const auto& t : l) {
      if (!t.empty()) return {};
    }
    return "meta description tag with empty content";
  };
}

DocPredicate long_desc(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    auto L = descriptions_of(*r, u, d);
    if (L.empty() || length(L.front()) <= 155) return {};
    return "meta description " + std::to_string(length(L.front())) + " characters";
  };
}

DocPredicate short_desc(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    auto L = descriptions_of(*r, u, d);
    if (L.empty()) return {};
    std::size_t n = length(L.front());
    if (n < 1 || n > 69) return {};
    return "meta description " + std::to_string(n) + " characters";
  };
}

DocPredicate many_descs(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    const Heads& h = heads(r->c, u, *d);
    auto n = h.descs.size();
    return n >= 2 ? std::to_string(n) + " meta description elements" : "";
  };
}

DocPredicate same_title_desc(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    const Heads& h = heads(r->c, u, *d);
    auto t = h.titles;
    auto ds = h.descs;
    if (t.empty() || ds.empty() || t.front().empty()) return {};
    if (lower(strip(t.front())) != lower(strip(ds.front()))) return {};
    return "title and meta description are the same";
  };
}

DocPredicate emoji(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    const Heads& h = heads(r->c, u, *d);
    std::string joined;
    bool any = false;
    for (const auto& list : {h.titles, h.descs}) {
      for (const auto& t : list) {
        if (any) joined += ' ';
        joined += t;
        any = true;
      }
    }
    auto m = EMOJI.search(joined);
    if (!m) return {};
    return "symbol " + m->group() + " in the title or meta description";
  };
}

DocPredicate decor(RunPtr) {
  return [](const std::string&, const Doc* d) -> Answer {
    // Prose only: program text, table cells and menu paths use symbols
    // for what they mean (a result arrow, "!!" in a shell).
    const std::string t = without_notation(JOINED.sub("", runs_of_text(*d)));
    auto S = DECOR.findall(t);
    auto B = BANGS.findall(t);
    std::vector<std::string> parts;
    if (!S.empty()) {
      parts.push_back(std::to_string(S.size()) + " decorative symbol" + (S.size() == 1 ? "" : "s") +
                      " (" + S.front() + ") in body text");
    }
    if (!B.empty()) {
      parts.push_back("run of exclamation marks " + B.front() + " (" + std::to_string(B.size()) +
                      " in all)");
    }
    std::string e;
    for (const auto& p : parts) e += (e.empty() ? "" : ", ") + p;
    return e;
  };
}

DocPredicate desc_repeats_h1(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    const Heads& h = heads(r->c, u, *d);
    auto ds = h.descs;
    auto hs = h.h1s;
    if (ds.empty() || hs.empty()) return {};
    std::string a = strip(ds.front());
    if (a.empty() || casefold(a) != casefold(strip(hs.front()))) return {};
    return "meta description repeats the H1";
  };
}

}  // namespace zelto::checks::page_basics
