// The flag, change and crawl-method sections that end the report.
#include <algorithm>
#include <cctype>
#include <set>

#include "core/text.h"
#include "document.h"
#include "html.h"

namespace zelto::report {

namespace {

// Change kind -> label, in this order.
constexpr NamePair WORD[] = {{"status", "Status code"},
                             {"redirect_target", "Redirect target"},
                             {"title", "Title"},
                             {"canonical", "Canonical"},
                             {"canonical_away", "Canonical points away"},
                             {"noindex_gained", "Became noindex"},
                             {"noindex_lost", "No longer noindex"},
                             {"h1", "H1"},
                             {"size", "Size"}};
constexpr NamePair MODE_LABEL[] = {{"full", "Spider (follow links)"}, {"list", "List mode"}};
// Counted in code points, not bytes, so a rule in a non-Latin script gets as much text as an
// English one.
constexpr std::size_t RULE_CHARS = 400;

// Scans the table from b to e and gives an empty view for a key it doesn't hold. The callers take
// that as the sign to use a text of their own, so no table entry may have an empty label.
std::string_view label_of(const NamePair* b, const NamePair* e, std::string_view key) {
  for (; b != e; ++b) {
    if (b->key == key) return b->value;
  }
  return {};
}

// The CSS class of a flag, put on both the card and its tag. Markup skips the escaping, which is
// fine here because the word is one of two literals.
Markup kind_word(const Issue& x) {
  return Markup{x.fix ? "fix" : "rev"};
}
Markup tag_of(const Issue& x) {
  return Markup{x.fix ? "MUST FIX" : "REVIEW"};
}

// The sentences of a check's rule that fit in RULE_CHARS code points, its
// first sentence whole however long: a card never stops mid-sentence. A
// sentence ends at ".", "!" or "?" before a blank and a capital.
std::string whole_sentences(std::string_view rule) {
  if (code_points(rule) <= RULE_CHARS) return std::string(rule);
  // The bytes of the rule kept so far, always just past a sentence's end mark; 0 means no sentence
  // end was found yet. The marks are ASCII, so a cut there can't split a UTF-8 character.
  std::size_t kept = 0;
  // The bound leaves room to look two bytes ahead. The rule's own last mark is therefore never
  // seen as an end, which costs nothing: a rule that fits whole has already returned.
  for (std::size_t i = 0; i + 2 < rule.size(); ++i) {
    const char ch = rule[i];
    if ((ch != '.' && ch != '!' && ch != '?') || rule[i + 1] != ' ' ||
        !std::isupper(static_cast<unsigned char>(rule[i + 2])))
      continue;
    // Sentences ending at 120, 310 and 430 give 310: the third end is over 400, so the loop stops
    // with the second kept. With a first end at 450, kept is still 0, so that sentence is taken
    // whole and the next end stops the loop.
    if (kept != 0 && code_points(rule.substr(0, i + 1)) > RULE_CHARS) break;
    kept = i + 1;
  }
  // A long rule with no sentence end inside it comes back uncut.
  return std::string(kept == 0 ? rule : rule.substr(0, kept));
}

// The flagged URLs as a share of those the check judged: 37 of 100 gives "37%", 1 of 1,000 gives
// "<1%". A judged value that is not a number counts as 0, for which pct gives an empty text.
std::string share(const Issue& x) {
  double judged = x.judged.is_number() ? x.judged.get<double>() : 0;
  return pct(double(x.urls.size()), judged);
}

// What the check's flag means, how to fix it and its source, one line
// each, those the library holds.
void about(Html& h, const Issue& x) {
  // The texts are written as plain strings, so the writer escapes them; only the tags around them
  // are markup. Both the cards and the rows of the full table print through here.
  if (!x.means.empty())
    h << "<div class=\"rule\"><b>What it means:</b> "_h << x.means << "</div>"_h;
  if (!x.how.empty()) h << "<div class=\"rule\"><b>How to fix:</b> "_h << x.how << "</div>"_h;
  if (!x.source.empty())
    h << "<div class=\"rule\"><b>Source:</b> <span class=mono>"_h << x.source << "</span></div>"_h;
}

void flag_card(Html& h, const Facts& f, const Issue& x) {
  auto n = static_cast<std::int64_t>(x.urls.size());
  h << "<div class=\"flag "_h << kind_word(x) << "\"><div class=\"t\"><span>"_h << x.title
    << "</span><span class=\"tag "_h << kind_word(x) << "\">"_h << tag_of(x)
    << "</span></div><div class=\"rule\">"_h << x.id << " \u00b7 "_h << x.cat << " \u00b7 "_h
    << Markup{fmt(n)} << " of "_h << Markup{fmt(x.judged)} << " URLs checked ("_h
    << Markup{share(x)} << ")"_h;
  // Tests whether a click count is present, not whether it is above zero: a count of 0 is still
  // printed, and a flag without one gets no words about clicks.
  if (x.clicks) {
    h << " \u00b7 "_h << Markup{fmt(*x.clicks)} << " Google Search Console clicks on these pages"_h;
  }
  h << "</div>"_h;
  if (!x.rule.empty()) h << "<div class=\"rule\">"_h << whole_sentences(x.rule) << "</div>"_h;
  about(h, x);
  if (!x.also.empty()) {
    h << "<div class=\"rule\">Also flagged: "_h;
    for (std::size_t k = 0; k < x.also.size(); ++k) {
      // The entries of also are positions in f.issues, so that list must keep its order once they
      // are set.
      const Issue& y = f.issues[x.also[k]];
      if (k) h << "; "_h;
      h << y.id << " "_h << y.title << " ("_h;
      if (y.urls.size() == x.urls.size()) {
        h << "the same URLs"_h;
      } else {
        h << Markup{fmt(static_cast<std::int64_t>(y.urls.size()))} << " of these URLs"_h;
      }
      h << ")"_h;
    }
    h << "</div>"_h;
  }
  // With no examples asked for, the list is left out whole rather than printed as an empty one.
  if (f.ex != 0) {
    h << "<ul>"_h;
    // The URLs are turned into texts through f.addresses, then examples picks at most f.ex of
    // them. The host is dropped and long paths are shortened only after that choice, so neither
    // affects which URLs are picked.
    for (const auto& u : examples(f.addresses.texts(x.urls), static_cast<std::size_t>(f.ex))) {
      h << "<li><span class=mono>"_h << short_path(path_of(u)) << "</span></li>"_h;
    }
    h << "</ul>"_h;
  }
  h << "</div>"_h;
}

// Points into d, so the result lives only as long as d does. It is null for a missing key or a d
// that is no object, but a key holding JSON null gives a valid pointer: callers still have to test
// the value with is_set or is_null.
const Json* find(const Json& d, const char* key) {
  if (!d.is_object()) return nullptr;
  auto it = d.find(key);
  return it == d.end() ? nullptr : &*it;
}

}  // namespace

std::string flags_section(const Facts& f) {
  // Kept apart from an empty flag list: a crawl whose checks did not finish must not read as one
  // in which no check flagged a URL.
  if (!f.checked) {
    return "<section><h2>Flags to fix first</h2><p>The checks did not run to their end on this "
           "crawl, so it has no flags to list.</p></section>";
  }
  // With f.top at 10 and four entries in f.main this is 4, and the sentence above the cards names
  // that same number.
  std::size_t cards = std::min(f.main.size(), static_cast<std::size_t>(f.top));
  Html h;
  h << "<section><h2>Flags to fix first</h2><p class=\"mute\">The "_h
    << Markup{std::to_string(cards)} << " checks "_h
    << Markup{!f.clicks ? "that flag the most URLs"
                        : "whose flagged pages get the most Search Console clicks"}
    << ", Must Fix before Review. Each names its rule and up to "_h << Markup{std::to_string(f.ex)}
    << " example URLs.</p>"_h;
  // The cards come in the order f.main already has; nothing is sorted here, so the order the
  // introduction promises has to be made where f.main is filled.
  for (std::size_t k = 0; k < cards; ++k) flag_card(h, f, f.issues[f.main[k]]);
  if (f.issues.empty()) h << "<p>No check flagged a URL in this crawl.</p>"_h;
  h << "</section>"_h;
  return h.take();
}

std::string all_flags_section(const Facts& f) {
  // The table appears only when there are more flags than f.top: at a top of 10, ten flags give no
  // section and eleven give a table of all eleven.
  if (f.issues.size() <= static_cast<std::size_t>(f.top)) return "";
  Html h;
  // The id, type and count columns keep to one line; the check's title and
  // category take what width is left and wrap.
  h << "<section><h2>All flags</h2><table><tr><th class=\"one\">ID</th><th>Check</th><th>"
       "Category</th><th class=\"one\">Type</th><th class=\"n\">URLs</th><th class=\"n\">Share"
       "</th></tr>"_h;
  // The checks shown as cards above carry their texts there; every other
  // one gets them in a row of its own below its counts.
  std::set<std::size_t> carded(
      f.main.begin(), f.main.begin() + static_cast<std::ptrdiff_t>(std::min(
                                           f.main.size(), static_cast<std::size_t>(f.top))));
  for (std::size_t i = 0; i < f.issues.size(); ++i) {
    const Issue& x = f.issues[i];
    h << "<tr><td class=\"mono one\">"_h << x.id << "</td><td>"_h << x.title;
    // dup is a position in f.issues too, and names the flag this one is listed with.
    if (x.dup) h << " <span class=\"mute\">(listed with "_h << f.issues[*x.dup].id << ")</span>"_h;
    h << "</td><td>"_h << x.cat << "</td><td class=\"one\"><span class=\"tag "_h << kind_word(x)
      << "\">"_h << tag_of(x) << "</span></td><td class=\"n\">"_h
      << Markup{fmt(static_cast<std::int64_t>(x.urls.size()))} << "</td><td class=\"n\">"_h
      << Markup{share(x)} << "</td></tr>"_h;
    // carded holds positions in f.issues, the same first entries of f.main that flags_section
    // prints. If the two limits drift apart, a check's texts appear twice or not at all. A check
    // with no texts gets no second row, which would be blank.
    if (carded.count(i) || (x.means.empty() && x.how.empty() && x.source.empty())) continue;
    h << "<tr class=\"about\"><td></td><td colspan=\"5\">"_h;
    about(h, x);
    h << "</td></tr>"_h;
  }
  h << "</table></section>"_h;
  return h.take();
}

std::string changes_section(const Json& d) {
  const Json* changes = find(d, "changes");
  if (!is_set(changes) || !changes->is_object()) return "";
  const Json* changed = find(*changes, "changed");
  const Json* fresh = find(*changes, "new");
  if (!is_set(changed) && !is_set(fresh)) return "";
  // A list of pairs rather than a map, so that kinds stay in the order they were first met.
  std::vector<std::pair<std::string, std::int64_t>> kinds;
  if (is_set(changed) && changed->is_object()) {
    for (const auto& [url, list] : changed->items()) {
      if (!list.is_array()) continue;
      for (const auto& k : list) {
        // A URL adds one to every kind in its list, so the rows can add up to more than the number
        // of changed URLs: one page with a new title and a new H1 counts once above the table and
        // once in each of two rows.
        std::string kind = text_form(k);
        auto it = std::find_if(kinds.begin(), kinds.end(),
                               [&](const auto& p) { return p.first == kind; });
        if (it == kinds.end()) {
          kinds.emplace_back(kind, 1);
        } else {
          ++it->second;
        }
      }
    }
  }
  // Most frequent first. The stable sort keeps ties in the order they were met: title 3, h1 5,
  // status 3 prints as h1, title, status.
  std::stable_sort(kinds.begin(), kinds.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  const Json* with = find(*changes, "compared_with");
  auto size_of = [](const Json* v) { return static_cast<std::int64_t>(is_set(v) ? v->size() : 0); };
  Html h;
  h << "<section><h2>Changes since the crawl before</h2><p>Compared with the crawl of "_h
    << (is_set(with) ? *with : Json("")) << ": "_h << Markup{fmt(size_of(changed))}
    << " URLs changed and "_h << Markup{fmt(size_of(fresh))}
    << " are new.</p><table><tr><th>Change</th><th class=\"n\">URLs</th></tr>"_h;
  for (const auto& [kind, n] : kinds) {
    std::string_view label = label_of(std::begin(WORD), std::end(WORD), kind);
    // A kind without a label is shown by its own key. It comes from the run's data, so it goes in
    // as text to be escaped, not as Markup.
    h << "<tr><td>"_h << (label.empty() ? std::string_view(kind) : label)
      << "</td><td class=\"n\">"_h << Markup{fmt(n)} << "</td></tr>"_h;
  }
  h << "</table></section>"_h;
  return h.take();
}

namespace {

// The rendering step as it ended: off, every page it tried rendered, some
// given up on by Chrome, stopped, skipped or ended as stuck before its end,
// or cut off (a kill) before it reached every page it was to render.
std::string rendering_words(const Json& r) {
  // "1 page", "12 pages".
  auto pages_of = [](std::int64_t n) { return fmt(n) + (n == 1 ? " page" : " pages"); };
  // A count that is missing or not an integer reads as 0, so a record with few members still gets
  // a sentence.
  auto number = [&](const char* k) {
    const Json* v = find(r, k);
    return v && v->is_number_integer() ? v->get<std::int64_t>() : 0;
  };
  const Json* on = find(r, "on");
  const Json* stopped = find(r, "stopped");
  const Json* ending = find(r, "ending");
  const std::int64_t pages = number("pages"), tried = number("tried"), failed = number("failed"),
                     of = number("of");
  // "1 of 61 pages" where the rendering did not reach them all, else "1 page".
  const std::string rendered = of > pages ? fmt(pages) + " of " + pages_of(of) : pages_of(pages);
  // Zelto ends a stuck rendering as a stop ends it: its record says
  // "stopped", but no one stopped it.
  if (ending && ending->is_string() && ending->get<std::string>() == "stalled") {
    return "Ended as stuck by Zelto: " + rendered +
           " rendered with Chrome, the rest checked in their raw HTML";
  }
  if (stopped && stopped->is_boolean() && stopped->get<bool>()) {
    return "Stopped before its end: " + rendered + " rendered with Chrome, the rest " +
           "checked in their raw HTML";
  }
  // The run pack keeps the words after "skipped" ("by the user: 3 of 12
  // html pages rendered" once the Stop dialog's Skip ended the step).
  if (const Json* skipped = find(r, "skipped");
      skipped && skipped->is_string() && skipped->get<std::string>().starts_with("by the user")) {
    return "Skipped by the user before its end: " + rendered +
           " rendered with Chrome, the rest checked in their raw HTML";
  }
  // A kill cut the step before it reached every page it was to render.
  if (of > tried && of > pages) {
    return "Cut off before its end: " + rendered +
           " rendered with Chrome, the rest checked in their raw HTML";
  }
  if (!on || !on->is_boolean() || !on->get<bool>()) {
    // Failures recorded while "on" is not true mean Chrome was tried without success, which is
    // told apart from rendering that was never used.
    return failed > 0 ? "Chrome rendered none of the " + fmt(tried) +
                            " pages it tried: the raw HTML was checked"
                      : "Off: the raw HTML was checked";
  }
  // 12 tried, 10 rendered and 2 failed gives "10 of the 12 pages rendered with Chrome; Chrome gave
  // up on 2, checked in their raw HTML".
  if (failed > 0) {
    return fmt(pages) + " of the " + pages_of(tried) + " rendered with Chrome; Chrome gave up on " +
           fmt(failed) + ", checked in their raw HTML";
  }
  return pages_of(pages) + " rendered with Chrome";
}

}  // namespace

std::string method_section(const Json& d, const Facts& f, const std::string& today,
                           const std::vector<std::string>& unmeasured) {
  // The ledger is required: at throws when the record has none, while the other members read here
  // may be missing.
  const Json& ledger = d.at("ledger");
  const Json* rendering = find(d, "rendering");
  // Gives r something to refer to when the record has no rendering block; rendering_words then
  // finds no counts and answers "Off: the raw HTML was checked".
  static const Json empty = Json::object();
  const Json& r = is_set(rendering) ? *rendering : empty;
  auto ledger_text = [&](const char* k) -> std::string {
    const Json* v = find(ledger, k);
    return is_set(v) ? text_form(*v) : "";
  };
  std::string start = ledger_text("start");
  // The ledger's start address comes first, and the record's "site" stands in when the ledger has
  // none.
  if (start.empty()) {
    const Json* site = find(d, "site");
    start = site && !site->is_null() ? text_form(*site) : "";
  }
  std::string mode_key = ledger_text("mode");
  if (mode_key.empty()) {
    const Json* m = find(d, "mode");
    mode_key = m && !m->is_null() ? text_form(*m) : "";
  }
  std::string_view mode_label = label_of(std::begin(MODE_LABEL), std::end(MODE_LABEL), mode_key);
  std::string mode = mode_label.empty() ? ledger_text("mode") : std::string(mode_label);
  const Json* fetched = find(d, "fetched_on");
  std::string rendered = rendering_words(r);
  std::string not_measured;
  // The phrases become one cell joined by "; ", and only the first gets a capital.
  for (const auto& what : unmeasured) not_measured += (not_measured.empty() ? "" : "; ") + what;
  if (!not_measured.empty()) not_measured[0] = static_cast<char>(std::toupper(not_measured[0]));
  // The order here is the order of the printed rows. A row with an empty value is still printed,
  // with a blank cell.
  std::vector<std::pair<std::string_view, std::string>> rows = {
      {"Start URL", start},
      {"User agent", ledger_text("user_agent")},
      {"Crawl mode", mode},
      {"Crawled", fetched && !fetched->is_null() ? text_form(*fetched) : ""},
      {"URLs with a response", fmt(f.pages)},
      {"JavaScript rendering", rendered},
      {"Checks that ran", f.checked ? fmt(f.counts.ran) + " of " + fmt(f.counts.checks)
                                    : std::string("None: they did not run to their end")}};
  // Added only when something was left out, and before the closing row so that the date stays
  // last.
  if (!not_measured.empty()) rows.emplace_back("Not measured", not_measured);
  rows.emplace_back("Report made", today + " with Zelto SEO Platform");
  Html h;
  h << "<section><h2>How this crawl was made</h2><table>"_h;
  for (const auto& [label, value] : rows) {
    h << "<tr><td style=\"width:45mm\" class=\"mute\">"_h << label << "</td><td>"_h << value
      << "</td></tr>"_h;
  }
  h << "</table><p class=\"mute\">Every number in this report was measured by the crawl. Each "
       "check follows a published rule: its source is listed with the check in Zelto SEO "
       "Platform.</p></section>"_h;
  return h.take();
}

}  // namespace zelto::report
