// The report document: its head with the whole stylesheet, the cover and
// the Summary section, then the later sections in their order.
#include "document.h"

#include "html.h"

namespace zelto::report {

namespace {

// Separates the larger fragments with a line break and four spaces. It goes in as Markup because
// it is part of the document's own text, not a value from the record.
constexpr std::string_view BR = "\n    ";

// The stylesheet after its first line (which carries the accent colour),
// one text per line.
constexpr std::string_view STYLE_LINES[] = {
    // clang-format off
    "* { box-sizing: border-box } body { margin: 0; font: 10.5pt/1.45 -apple-system, \"Helvetica Neue\", Helvetica, Arial, sans-serif; color: var(--ink) }",
    // clang-format on
    "h1, h2, h3 { margin: 0; line-height: 1.2 } h2 { font-size: 17pt; margin: 0 0 4mm; "
    "padding-bottom: 2mm; border-bottom: 2px solid var(--c) }",
    "h3 { font-size: 11.5pt; margin: 5mm 0 2mm } p { margin: 0 0 3mm } .mute { color: "
    "var(--mute) } section { page-break-before: always }",
    ".cover { height: 245mm; display: flex; flex-direction: column; justify-content: "
    "space-between; padding: 10mm 0 0 }",
    ".cover .brand { display: flex; align-items: center; gap: 5mm; font-size: 13pt; font-weight: "
    "600 } .cover .brand img { max-height: 18mm; max-width: 60mm }",
    ".cover .mid h1 { font-size: 32pt; letter-spacing: -.5px } .cover .mid .host { font-size: "
    "18pt; color: var(--c); margin-top: 3mm; word-break: break-all }",
    ".cover .meta { border-top: 1px solid var(--line); padding-top: 5mm; display: grid; "
    "grid-template-columns: repeat(3, 1fr); gap: 4mm }",
    ".cover .meta b { display: block; font-size: 8pt; text-transform: uppercase; letter-spacing: "
    ".6px; color: var(--mute); font-weight: 600 }",
    ".stripe { height: 3mm; background: var(--c); margin: 0 0 8mm }",
    ".cards { display: grid; grid-template-columns: repeat(4, 1fr); gap: 3mm; margin: 0 0 5mm }",
    ".card { border: 1px solid var(--line); border-radius: 2mm; padding: 3mm 3.5mm; background: "
    "var(--soft) }",
    ".card b { display: block; font-size: 18pt; line-height: 1.1 } .card span { font-size: 8.5pt; "
    "color: var(--mute) }",
    ".card.bad b { color: var(--bad) } .card.warn b { color: var(--warn) }",
    "table { width: 100%; border-collapse: collapse; margin: 0 0 4mm; font-size: 9.5pt } th { "
    "text-align: left; font-size: 8pt; text-transform: uppercase; letter-spacing: .5px; color: "
    "var(--mute); font-weight: 600; border-bottom: 1px solid var(--ink); padding: 1.5mm 2mm }",
    "td { border-bottom: 1px solid var(--line); padding: 1.6mm 2mm; vertical-align: top } td.n, "
    "th.n { text-align: right; white-space: nowrap } tr { page-break-inside: avoid }",
    "td.one, th.one { white-space: nowrap; width: 1% }",
    ".bar { display: inline-block; width: 28mm; height: 2.2mm; background: var(--line); "
    "border-radius: 1mm; vertical-align: middle; overflow: hidden } .bar i { display: block; "
    "height: 100%; background: var(--c) }",
    ".bar.bad i { background: var(--bad) } .bar.warn i { background: var(--warn) }",
    ".tag { display: inline-block; font-size: 7.5pt; font-weight: 700; padding: .3mm 1.6mm; "
    "border-radius: 1mm; letter-spacing: .3px; white-space: nowrap } .tag.fix { background: "
    "#FBE7EA; color: var(--bad) "
    "} .tag.rev { background: #FFF3DC; color: var(--warn) }",
    ".flag { border: 1px solid var(--line); border-left: 3px solid var(--bad); border-radius: "
    "1.5mm; padding: 3mm 4mm; margin: 0 0 3.5mm; page-break-inside: avoid } .flag.rev { "
    "border-left-color: var(--warn) }",
    ".flag .t { display: flex; justify-content: space-between; gap: 4mm; font-weight: 600 } .flag "
    ".rule { font-size: 9pt; color: var(--mute); margin: 1.5mm 0 }",
    ".flag ul { margin: 1mm 0 0; padding-left: 4.5mm; font-size: 8.8pt } .flag li { word-break: "
    "break-all } .mono { font-family: \"SF Mono\", Menlo, monospace; font-size: 8.5pt }",
    ".note { background: var(--soft); border-radius: 2mm; padding: 3.5mm 4mm; white-space: "
    "pre-wrap }",
    "ul.failed { margin: 0 0 4mm; padding-left: 4.5mm; font-size: 9pt } ul.failed li { "
    "margin: 0 0 1.5mm; word-break: break-word }"};

// The cover's word on a crawl whose checks did not run to their end: its
// report counts no flags rather than drawing them as none.
constexpr std::string_view CHECKS_NOT_RUN_NOTE =
    "<p class=\"note\" style=\"margin-top:5mm\"><b>Checks not run.</b> The checks did not run to "
    "their end on this crawl, so this report counts no flags and no issues: run its checks again "
    "in the Zelto app, or crawl the site again, to have them.</p>";

// Chosen by cover when the checks did not run and f.pages is 0: with no page to judge, advice to
// run the checks again would not help, so it asks only for a new crawl.
constexpr std::string_view NOTHING_TO_CHECK_NOTE =
    "<p class=\"note\" style=\"margin-top:5mm\"><b>Checks not run.</b> This crawl fetched "
    "nothing, so the checks had nothing to judge and this report counts no flags and no issues: "
    "crawl the site again to have them.</p>";

// What the table's "Checks run" counts, as the window's Overview counts it.
constexpr std::string_view CHECKS_RUN_NOTE =
    "Checks run: the checks that ran, of those that could run on this crawl; a check with "
    "nothing on the site to judge is left out.";

// Gives a pointer into d, good only while d lives and is not changed. Null means the key is
// absent; a key holding null still gives a pointer, so callers that care about the value also ask
// is_set.
const Json* find(const Json& d, const char* key) {
  auto it = d.find(key);
  return it == d.end() ? nullptr : &*it;
}

// An absent key and an unset value both become an empty text, which cover reads as "not given"
// when it picks its fallbacks.
std::string spec_text(const Json& spec, const char* key) {
  const Json* v = find(spec, key);
  return is_set(v) ? text_form(*v) : "";
}

// Marks a text as ready markup. It is for what this program formats itself (fmt, pct, and the HTML
// of bar), so a text from the record or the settings must not go through it.
Markup count(const std::string& s) {
  return Markup{s};
}

// cls must be empty or a class the stylesheet pairs with .card, "bad" or "warn"; an empty one
// leaves the number in the ink colour. The label is written without Markup, the number through
// count.
void card(Html& h, const std::string& number, std::string_view label, std::string_view cls) {
  h << "<div class=\"card "_h << Markup{cls} << "\"><b>"_h << count(number) << "</b><span>"_h
    << label << "</span></div>"_h;
}

void status_cards(Html& h, const Facts& f) {
  // Adds the pages whose status begins with none of 2, 3, 4 or 5, so the four cards add up to
  // f.pages. With 100 pages, of them 90, 5, 3 and 1 in the four classes, other is 1 and this card
  // shows 2. The at() calls rely on read_pages having set all four keys, even to zero.
  std::int64_t s5 = f.status.at("5") + f.other;
  h << "<div class=\"cards\">"_h;
  card(h, fmt(f.status.at("2")), "Success (2xx)", "");
  // A class with no pages keeps its card plain; the colour appears only from one page up.
  card(h, fmt(f.status.at("3")), "Redirection (3xx)", f.status.at("3") ? "warn" : "");
  card(h, fmt(f.status.at("4")), "Client error (4xx)", f.status.at("4") ? "bad" : "");
  card(h, fmt(s5), "Server error (5xx) or no response", s5 ? "bad" : "");
  h << "</div>"_h;
}

// The Summary of a crawl whose checks did not run: its pages and their
// answers, and no count of flags, which would read as none found.
void unchecked_summary(Html& h, const Facts& f) {
  // Closes the paragraph that summary_section opened with the start address, so the caller must
  // not close it again on this path.
  h << "The checks did not run to their end on this crawl, so it has no flags to count.</p>"_h;
  h << "<div class=\"cards\">"_h;
  card(h, fmt(f.pages), "URLs crawled", "");
  card(h, fmt(f.counts.html_pages), "HTML pages answering 200", "");
  h << "</div>"_h;
  status_cards(h, f);
}

// "A", "A and B", "A, B and C".
std::string names_said(const std::vector<std::string>& names) {
  std::string out;
  // The test for the last name comes before the comma, so with two names index 1 already takes "
  // and ". With three, index 1 takes ", " and index 2 takes " and ". An empty list gives an empty
  // text.
  for (std::size_t i = 0; i < names.size(); ++i)
    out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return out;
}

// The cover's word on outside sources whose read failed: the checks they
// left not checkable, which the counts would otherwise hide, counted as
// the Summary lists them; a failure that left none says so.
void failed_sources_cover(Html& h, const Facts& f) {
  // take_failed_sources adds to failed_names and failed_sources together, so this note and the
  // Summary's list it points to appear together or not at all.
  if (f.failed_names.empty()) return;
  // Number agreement is decided twice: this one for the sources ("was" or "were", "it" or "them"),
  // and failed_left below for the checks. Two sources may have left one check, so neither can
  // stand for the other.
  const bool one = f.failed_names.size() == 1;
  h << "<p class=\"note\" style=\"margin-top:5mm\"><b>Data sources failed.</b> "_h
    << names_said(f.failed_names) << Markup{one ? " was" : " were"}
    << " connected, but the read failed for this crawl"_h;
  // Zero means that no failed source listed a check. Saying so here avoids a sentence about "0
  // checks", and this branch closes the paragraph itself before it returns.
  if (f.failed_left == 0) {
    h << "; no check was left without "_h << Markup{one ? "it" : "them"}
      << ". The Summary names each failure.</p>"_h;
    return;
  }
  h << ": "_h << count(fmt(f.failed_left)) << Markup{f.failed_left == 1 ? " check" : " checks"}
    << " that need "_h << Markup{one ? "it" : "them"}
    << Markup{f.failed_left == 1 ? " was" : " were"}
    << " not checkable, and no flag of theirs is counted. The Summary names each failure and "
       "its checks.</p>"_h;
}

// The Summary's list of the sources that failed, each with its sentence
// and the checks it left not checkable.
void failed_sources_list(Html& h, const Facts& f) {
  if (f.failed_sources.empty()) return;
  h << "<h3>Data sources that failed</h3><ul class=\"failed\">"_h;
  // Each sentence was already worded by runs::failed_source_words when the facts were derived;
  // here it is only placed in its list item.
  for (const auto& words : f.failed_sources) h << "<li>"_h << words << "</li>"_h;
  h << "</ul>"_h;
}

}  // namespace

// Leaves the body element open: the other parts are written into it, and build_of adds the closing
// tags after the last one. This must therefore be the first part.
std::string head(const Facts& f) {
  Html h;
  h << "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>SEO audit of "_h
    << f.host << "</title><style>"_h;
  // The colour is written into the stylesheet as it stands. That relies on accent, which lets
  // through only a "#" with six hex digits and otherwise gives the default colour.
  h << Markup{BR} << ":root { --c: "_h << Markup{f.color}
    << "; --ink: #1B1D24; --mute: #5E6270; --line: #E3E5EA; --soft: #F5F6F8; --bad: #C4314B; "
       "--warn: #B76E00; --ok: #2E7D4F; }"_h;
  for (auto line : STYLE_LINES) h << Markup{BR} << Markup{line};
  h << Markup{BR} << "</style></head><body>"_h;
  return h.take();
}

// Writes one .cover element with two children, .brand and .mid, and then .meta, which the
// stylesheet spreads over the height of the page. The notes on the state of the crawl all belong
// inside .mid.
std::string cover(const Json& d, const Json& spec, const Facts& f, const std::string& today) {
  std::string agency = spec_text(spec, "agency"), client = spec_text(spec, "client"),
              author = spec_text(spec, "by");
  const Json* logo_path = find(spec, "logo");
  // An unset logo is passed on as an empty text, and an empty result leaves the image out, so the
  // brand line then holds the agency alone.
  std::string logo = logo_uri(is_set(logo_path) ? *logo_path : Json(""));
  Html h;
  h << "<div class=\"cover\"><div class=\"brand\">"_h;
  if (!logo.empty()) h << "<img src=\""_h << Markup{logo} << "\" alt=\"\">"_h;
  h << agency << "</div>"_h << Markup{BR}  // clang-format off
    << "<div class=\"mid\"><div class=\"stripe\" style=\"width:22mm\"></div><h1>Technical SEO Audit</h1><div class=\"host\">"_h
    // clang-format on
    << f.host << "</div>"_h << Markup{BR}
    << "<p class=\"mute\" style=\"margin-top:4mm\">Crawled "_h;
  // A record without a fetch date leaves the place after "Crawled" empty rather than stopping the
  // report.
  const Json* fetched = find(d, "fetched_on");
  h << (fetched ? *fetched : Json("")) << "</p>"_h;
  // The URLs fetched or failed, as the run list and the workbook count them.
  const std::int64_t urls = f.partial_urls >= 0 ? f.partial_urls : f.pages;
  // The first branch that fits writes the only note of this chain. The special cases come before
  // the general test of f.partial because they come from the same "partial" object, whose words
  // are normally set too; tested later, they would be hidden by the general sentence.
  if (!f.earlier_audit.empty()) {
    // Its flags are an earlier audit's: they cover the URLs that audit
    // read, not those fetched since.
    h << "<p class=\"note\" style=\"margin-top:5mm\"><b>Partial crawl.</b> This crawl "_h
      << f.partial << ": "_h << f.earlier_audit << ".</p>"_h;
  } else if (f.pages_whole) {
    // urls is the count the record gave with its "partial" object, or f.pages when partial_urls is
    // negative because none was given.
    h << "<p class=\"note\" style=\"margin-top:5mm\"><b>Partial crawl.</b> This crawl "_h
      << f.partial << ": its pages are whole (all "_h << count(fmt(urls))
      << " URLs fetched and checked); only "_h << f.missing << " "_h << f.missing_verb
      << " missing.</p>"_h;
  } else if (f.pages_fetched) {
    h << "<p class=\"note\" style=\"margin-top:5mm\"><b>Partial crawl.</b> This crawl "_h
      << f.partial << ": all its "_h << count(fmt(urls)) << " URLs were fetched, but "_h
      << f.missing << " are missing.</p>"_h;
  } else if (is_set(find(d, "stopped")) && f.partial.empty()) {
    // Reached only when the record says "stopped" but gives no words in "partial". When it has
    // words, the next branch prints them instead of this fixed sentence.
    std::int64_t n = urls;
    h << "<p class=\"note\" style=\"margin-top:5mm\"><b>Partial crawl.</b> This crawl was stopped "
         "before the end: its numbers cover the "_h
      << count(fmt(n)) << " URLs fetched, not the full site.</p>"_h;
  } else if (!f.partial.empty()) {
    // Every other way a crawl falls short of its site, in the words every
    // reader of the run folders gives.
    h << "<p class=\"note\" style=\"margin-top:5mm\"><b>Partial crawl.</b> This crawl "_h
      << f.partial << ": its numbers cover the "_h << count(fmt(urls))
      << (f.imported ? " URLs imported, not the full site.</p>"_h
                     : " URLs fetched, not the full site.</p>"_h);
  } else if (const Json* r = find(d, "rendering"); r && r->is_object()) {
    // Pages Chrome gave up on were judged on their raw HTML: the crawl ran
    // to its end, but stands for its site nowhere.
    const Json failed = r->value("failed", Json(0)), tried = r->value("tried", Json(0));
    // Tested only when no branch above wrote a partial note. With failed 3 and tried 40 the note
    // says "3 of the 40 pages". A failed count that is zero or not an integer writes nothing; a
    // tried count that is not an integer is shown as 0.
    if (failed.is_number_integer() && failed.get<std::int64_t>() > 0) {
      h << "<p class=\"note\" style=\"margin-top:5mm\"><b>Not a whole crawl.</b> Chrome gave up "
           "rendering "_h
        << count(fmt(failed.get<std::int64_t>())) << " of the "_h
        << count(fmt(tried.is_number_integer() ? tried.get<std::int64_t>() : 0))
        << " pages it tried: the checks judged those pages on their raw HTML, so the next crawl "
           "and the SEO gate compare with the crawl before this one.</p>"_h;
    }
  }
  // A rendering Zelto ended as stuck, or the person skipped, left pages
  // judged on their raw HTML, as pages Chrome gave up on are.
  if (const Json* r = find(d, "rendering"); r && r->is_object()) {
    // This test stands outside the chain above, so its note can follow any of the others. The
    // record's "left" is a ready phrase that continues "This crawl".
    const Json left = r->value("left", Json("")), ending = r->value("ending", Json(""));
    // A null, a value of another type or an empty text writes no note. Only the ending "stalled"
    // adds the hint to resume; any other ending closes the sentence with a full stop.
    if (left.is_string() && !left.get<std::string>().empty())
      h << "<p class=\"note\" style=\"margin-top:5mm\"><b>Rendering left part-way.</b> This "
           "crawl "_h
        << left.get<std::string>()
        << (ending == "stalled" ? "; Resume in the Zelto app renders the rest.</p>"_h : ".</p>"_h);
  }
  // Zero pages picks the note that there was nothing to judge; with pages present, the reader is
  // told that the checks can be run again.
  if (!f.checked) h << Markup{f.pages == 0 ? NOTHING_TO_CHECK_NOTE : CHECKS_NOT_RUN_NOTE};
  failed_sources_cover(h, f);
  // The closing div at the end of this paragraph ends .mid, so any new note on the crawl has to be
  // written before this point. The cells after it belong to .meta.
  h << Markup{BR}
    << "<p class=\"note\" style=\"margin-top:5mm\"><b>About this report.</b> Automated analysis "
       "by Zelto SEO Platform of the crawl above: what the crawler fetched, and what Zelto's "
       "checks flag in it. Suggestions to review before applying: Zelto sees the pages, not the "
       "business behind them. It is not a prediction of rankings or traffic.</p></div>"_h
    << Markup{BR} << "<div class=\"meta\"><div><b>Prepared for</b>"_h
    << (client.empty() ? f.host : client) << "</div>"_h;
  // The author goes before the agency, and the cell is left out when neither is set. The cell
  // before it is always written, as a missing client falls back to the host.
  if (!author.empty() || !agency.empty()) {
    h << "<div><b>Prepared by</b>"_h << (author.empty() ? agency : author) << "</div>"_h;
  }
  // Closes three elements: the date's cell, .meta and .cover.
  h << "<div><b>Date</b>"_h << today << "</div></div></div>"_h;
  return h.take();
}

// Prints the tallies of Facts and computes none of its own, except the class of a card or a bar.
// It takes one of two ways: a short one without any flag count when the checks did not run, or the
// full one with the category table.
std::string summary_section(const Json& d, const Json& spec, const Facts& f) {
  std::int64_t n_pages = f.pages;
  Html h;
  h << "<section><h2>Summary</h2>"_h;
  const Json* ledger = find(d, "ledger");
  // build_of has made sure that the key "ledger" exists, but not that it holds an object, hence
  // the type test. Without a start address there, the record's site is printed in its place.
  const Json* start = ledger && ledger->is_object() ? find(*ledger, "start") : nullptr;
  const Json* site = find(d, "site");
  // This paragraph stays open on purpose: the checked path closes it after the sentence on folded
  // checks, the other one inside unchecked_summary.
  h << "<p>The crawl started at <span class=\"mono\">"_h
    << (is_set(start) ? *start : (site ? *site : Json(nullptr))) << "</span> and reached "_h
    << count(fmt(n_pages)) << " URLs, "_h << count(fmt(f.counts.html_pages))
    << " of them HTML pages answering 200. "_h;
  // Returns before the first flag count is written, because zeros from checks that did not run
  // would read as a clean site.
  if (!f.checked) {
    unchecked_summary(h, f);
    h << "</section>"_h;
    return h.take();
  }
  // These numbers come from f.counts, where the record's own counts replace those derived from the
  // issues. They can thus differ from the number of issues in f.
  h << count(fmt(f.counts.ran)) << " of the "_h << count(fmt(f.counts.checks))
    << " checks for this crawl ran. Must Fix checks (with a Must Fix flag): "_h
    << count(fmt(f.counts.must_fix)) << "; Review checks (flagged, none Must Fix): "_h
    << count(fmt(f.counts.review)) << "."_h;
  // Folded checks still count as flagged in the numbers above; this sentence explains why the
  // later sections may show fewer entries than those counts.
  if (f.folded != 0) {
    h << " Checks listed with another that flags the same problem on the same URLs: "_h
      << count(fmt(static_cast<std::int64_t>(f.folded))) << "."_h;
  }
  h << "</p>"_h;

  h << "<div class=\"cards\">"_h;
  card(h, fmt(n_pages), "URLs crawled", "");
  card(h, fmt(f.counts.html_pages), "HTML pages answering 200", "");
  card(h, fmt(f.counts.must_fix), "Must Fix checks (with a Must Fix flag)",
       f.counts.must_fix ? "bad" : "");
  card(h, fmt(f.counts.review), "Review checks (flagged, none Must Fix)",
       f.counts.review ? "warn" : "");
  h << "</div>"_h;

  status_cards(h, f);

  // f.flagged holds distinct addresses that are also in the page list, so it cannot exceed
  // n_pages. Flagged addresses outside that list are kept out of the share and told in the next
  // sentence.
  h << "<p>"_h << count(fmt(f.flagged)) << " of "_h << count(fmt(n_pages)) << " URLs ("_h
    << count(pct(double(f.flagged), double(n_pages))) << ") carry at least one flag."_h;
  if (f.flagged_out != 0) {
    bool one = f.flagged_out == 1;
    h << " "_h << count(fmt(f.flagged_out)) << " more flagged URL"_h << Markup{one ? "" : "s"}
      << ", link or canonical targets, "_h << Markup{one ? "was" : "were"}
      << " not fetched by the crawl."_h;
  }
  h << "</p>"_h;

  h << "<h3>Flags by category</h3><table><tr><th>Category</th><th class=\"n\">Checks "
       "run</th><th class=\"n\">Must Fix checks</th><th class=\"n\">Review "
       "checks</th><th class=\"n\">URLs flagged</th><th></th></tr>"_h;
  // The rows arrive in the library's category order, and category_rows has already dropped those
  // with neither a counted check nor an issue.
  for (const auto& row : f.cats) {
    // One Must Fix check is enough to colour the bar as bad, however many Review checks the
    // category has.
    std::string_view cls = row.fix ? "bad" : row.review ? "warn" : "";
    // The second number is ran plus not_run, not row.checks, so checks with nothing to judge stay
    // out. Of 10 checks with 6 run, 1 not run and 3 not applicable, the cell reads "6 / 7".
    h << "<tr><td>"_h << row.name << "</td><td class=\"n\">"_h
      << count(fmt(row.ran) + " / " + fmt(row.ran + row.not_run)) << "</td><td class=\"n\">"_h
      << count(fmt(row.fix)) << "</td><td class=\"n\">"_h << count(fmt(row.review))
      << "</td><td class=\"n\">"_h << count(fmt(row.urls)) << "</td><td>"_h
      << count(bar(double(row.urls), double(n_pages), cls)) << "</td></tr>"_h;
  }
  h << "</table><p class=\"note\">"_h << Markup{CHECKS_RUN_NOTE} << "</p>"_h;
  failed_sources_list(h, f);
  // The notes go into a .note block, whose pre-wrap style keeps the line breaks the person typed.
  const Json* notes = find(spec, "notes");
  if (is_set(notes)) h << "<h3>Notes</h3><div class=\"note\">"_h << *notes << "</div>"_h;
  h << "</section>"_h;
  return h.take();
}

}  // namespace zelto::report
