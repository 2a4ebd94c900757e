// The "Rendering and AI Visibility" section, written from the run's AI
// visibility summary: the rendering block, the AI crawlers and the AI
// Search checks. What the run has no data for is left out of the report,
// and the crawl's description names it as not measured.
#include "outputs/aivis/aivis.h"
#include "core/regex.h"
#include "html.h"
#include "rendering.h"

namespace zelto::report {

namespace {

// Writes one HTML section from the stored summary and, separately, the sentences for what that
// summary lacks. aivis_section and aivis_unmeasured ask the same two questions, rendering_measured
// and crawlers_measured, so a part is either printed or named as not measured. The block writers
// append to one shared Html in page order and rely on those checks having passed. The AI Search
// checks have no such test and are printed whenever there is a summary.
constexpr std::size_t GROUP_ROWS = 15;

// What the crawl's description says was not measured, for each part of
// the section the run has no data for.
constexpr std::string_view UNMEASURED_ALL =
    "rendering and AI visibility: how much of each page is in the HTML the server sends, what AI "
    "crawlers may take and are served (this crawl has no AI visibility summary)";
constexpr std::string_view UNMEASURED_RENDERING =
    "how much of each page is in the HTML the server sends (measured by crawls made since Zelto "
    "judges it)";
constexpr std::string_view UNMEASURED_CRAWLERS =
    "what AI crawlers are served (no pages were fetched as AI crawlers for this crawl)";

// A value that is not a number counts as 0, which the measured test and the card colours read as
// nothing there.
std::int64_t whole(const Json& v) {
  return v.is_number() ? v.get<std::int64_t>() : 0;
}

std::int64_t member_or_zero(const Json& r, const char* k) {
  auto it = r.find(k);
  return it == r.end() ? 0 : whole(*it);
}

// Marks a string as finished markup. The callers here pass only what fmt or bar returned; text
// from the summary goes to the stream directly and not through this.
Markup count(const std::string& s) {
  return Markup{s};
}

std::string page_path(const std::string& url) {
  static const Regex HOST(R"(^https?://[^/]+)");
  if (!HOST.test(url)) return url;
  std::string rest = HOST.sub("", url, 1);
  return rest.empty() ? "/" : rest;
}

// No judged pages means not measured. This also keeps rendering_block from working out shares of a
// total of 0.
bool rendering_measured(const Json& summary) {
  return whole(summary.at("rendering").at("judged")) != 0;
}

bool crawlers_measured(const Json& summary) {
  return !summary.at("agents").empty();
}

void rendering_block(Html& h, const Json& r) {
  std::int64_t j = whole(r.at("judged"));
  h << "<h3>Rendering</h3>"_h;
  // The sentence is put together from these three counts. With 10 judged, 6 server, 3 partial and
  // 1 javascript it says 6 of the 10 carry their content, 3 only part of it, and 1 needs
  // JavaScript; the singular adds the s and picks "it" over "them". A partial count of 0 drops its
  // clause, and a javascript count of 0 swaps the last one for a plain statement.
  std::int64_t s = whole(r.at("server")), p = whole(r.at("partial")), v = whole(r.at("javascript"));
  h << "<p>"_h << count(fmt(s)) << " of the "_h << count(fmt(j)) << " HTML pages ("_h
    << pct(double(s), double(j)) << ") carry their content in the HTML the server sends"_h;
  if (p != 0)
    h << ", "_h << count(fmt(p)) << " ("_h << pct(double(p), double(j)) << ") only part of it"_h;
  if (v != 0) {
    h << ", and "_h << count(fmt(v)) << " ("_h << pct(double(v), double(j)) << ") need"_h
      << Markup{v == 1 ? "s" : ""}
      << " JavaScript to show it: a crawler that does not run JavaScript reads "_h
      << Markup{v == 1 ? "it" : "them"} << " without that content."_h;
  } else {
    h << ". No page needs JavaScript to show its content."_h;
  }
  h << "</p>"_h;
  if (auto gave = r.find("gave_up"); gave != r.end() && gave->is_string())
    h << "<p class=\"mute\">"_h << gave->get<std::string>() << "</p>"_h;
  h << "<div class=\"cards\" style=\"grid-template-columns:repeat(3,1fr)\">"_h;
  // A count of 0 gets no class, so the warning colours appear only where there are pages to warn
  // about.
  const std::tuple<std::int64_t, std::string_view, std::string_view> cards[] = {
      {s, "In the HTML", ""},
      {p, "Partly in the HTML", p ? "warn" : ""},
      {v, "Needs JavaScript", v ? "bad" : ""}};
  for (const auto& [n, label, cls] : cards) {
    h << "<div class=\"card "_h << Markup{cls} << "\"><b>"_h << count(fmt(n)) << "</b><span>"_h
      << label << "</span></div>"_h;
  }
  h << "</div>"_h;
  const Json& groups = r.at("groups");
  // One group or none gives no table.
  if (groups.size() >= 2) {
    h << "<table><tr><th>Page group</th><th class=\"n\">HTML pages</th><th class=\"n\">In the "
         "HTML</th><th class=\"n\">Partly</th><th class=\"n\">Needs JavaScript</th><th></th></tr>"_h;
    // Rows past GROUP_ROWS are left out without a note. Each group is a list: its name, its HTML
    // pages, then the pages in the HTML, partly in it and needing JavaScript. The bar sets the
    // third entry against the second.
    for (std::size_t i = 0; i < groups.size() && i < GROUP_ROWS; ++i) {
      const Json& g = groups[i];
      h << "<tr><td>"_h << g.at(0);
      for (std::size_t k = 1; k <= 4; ++k) h << "</td><td class=\"n\">"_h << count(fmt(g.at(k)));
      h << "</td><td>"_h << count(bar(double(whole(g.at(2))), double(whole(g.at(1))), ""))
        << "</td></tr>"_h;
    }
    h << "</table>"_h;
  }
  const Json& pages = r.at("pages");
  // A tallied block carries only the rows it prints, and their number.
  auto listed =
      r.contains("listed") ? whole(r.at("listed")) : static_cast<std::int64_t>(pages.size());
  if (!pages.empty()) {
    h << "<p class=\"mute\">Pages whose content is not all in the HTML"_h;
    // Compares the full number, not the rows at hand, since a tallied block may hold fewer rows
    // than were found. The 10 in the sentence is plain text, so a change to PAGE_ROWS needs a
    // change here as well.
    if (listed > static_cast<std::int64_t>(PAGE_ROWS)) {
      h << ", the first 10 of "_h << count(fmt(listed));
    }
    h << " (the workbook lists them all):</p><ul class=\"mono\" style=\"font-size:8.5pt\">"_h;
    for (std::size_t i = 0; i < pages.size() && i < PAGE_ROWS; ++i) {
      h << "<li>"_h << page_path(text_form(pages[i].at(0))) << " \u00b7 "_h << pages[i].at(2)
        << "</li>"_h;
    }
    h << "</ul>"_h;
  }
}

// Any word other than the fine one gets the "fix" class, so a new wording for the good case must
// be changed at the caller too, or it will be marked as a problem.
std::string_view tag_class(const std::string& word, std::string_view fine) {
  return word == fine ? "" : "fix";
}

// Starts by closing the caller's open cell and ends inside an open span and cell. Both row loops
// in crawlers_block depend on this: they leave the second cell open before the call and close the
// span right after it.
void crawler_cells(Html& h, const Json& c) {
  std::string rw = robots_word(c);
  h << "</td><td><span class=\"tag "_h << Markup{tag_class(rw, "Allowed")} << "\">"_h << rw
    << "</span> <span class=\"mute\">"_h << count(fmt(member_or_zero(c, "robots_allowed")))
    << " of "_h << count(fmt(member_or_zero(c, "robots_of")));
}

void crawlers_block(Html& h, const Json& s) {
  h << "<h3>AI Crawlers</h3>"_h;
  const Json& agents = s.at("agents");
  // The first agent's robots_of speaks for the whole sentence, so agents must not be empty;
  // aivis_section makes sure of that with crawlers_measured.
  h << "<p>What robots.txt lets each AI crawler take, of the "_h
    << count(fmt(agents[0].at("robots_of"))) << " HTML pages, and what the server hands it, on "_h
    << count(fmt(s.at("sampled"))) << " pages fetched as that crawler on "_h << s.at("checked_on")
    << ". A simulation from this computer with each crawler's published user agent: a host may "
       "treat the real crawlers differently, and only its server logs settle that.</p>"_h;
  h << "<table><tr><th>Crawler</th><th>For</th><th>robots.txt</th><th>Served</th></tr>"_h;
  for (const auto& a : agents) {
    h << "<tr><td><b>"_h << a.at("name") << "</b></td><td>"_h << a.at("assistant");
    crawler_cells(h, a);
    std::string sw = served_word(a);
    h << "</span></td><td><span class=\"tag "_h << Markup{tag_class(sw, "Full page")} << "\">"_h
      << sw << "</span> <span class=\"mute\">"_h << count(fmt(a.at("gets_page"))) << " of "_h
      << count(fmt(a.at("sampled"))) << "</span></td></tr>"_h;
  }
  // These crawlers were not fetched as, so their row has the robots.txt result and a fixed note in
  // place of the served count. A missing or unset "what" leaves its cell blank.
  for (const auto& r : s.at("robots_only")) {
    auto what = r.find("what");
    h << "<tr><td><b>"_h << r.at("name") << "</b></td><td>"_h
      << (what != r.end() && is_set(&*what) ? *what : Json(""));
    crawler_cells(h, r);
    h << "</span></td><td class=\"mute\">robots.txt only</td></tr>"_h;
  }
  h << "</table>"_h;
}

void checks_block(Html& h, const Json& s) {
  h << "<h3>AI Search Checks</h3>"_h;
  const Json& a = s.at("ai_checks");
  const Json& flagged = a.at("flagged");
  h << "<p>"_h << count(fmt(a.at("ran"))) << " AI Search checks ran: "_h
    << count(fmt(a.at("passed"))) << " flag no URL"_h;
  if (!flagged.empty()) {
    h << ", "_h << count(fmt(static_cast<std::int64_t>(flagged.size()))) << " flag URLs"_h;
  }
  h << "."_h;
  // The sentence on checks that did not run is added only when not_run_words returns some text.
  if (const std::string more = aivis::not_run_words(a); !more.empty()) h << " "_h << more;
  h << "</p>"_h;
  // The paragraph above stands alone when nothing is flagged; a table with only its heading row is
  // never written.
  if (flagged.empty()) return;
  h << "<table><tr><th class=\"one\">ID</th><th>Check</th><th class=\"n\">URLs</th></tr>"_h;
  for (const auto& e : flagged) {
    // Each entry must be an id, a title and a count. A damaged one stops the whole section with an
    // error, so no half-filled table reaches the report.
    if (!e.is_array() || e.size() != 3) {
      throw Error(
          "An AI Search check entry of the AI visibility summary is not an id, a title "
          "and a count; the summary is damaged.");
    }
    h << "<tr><td class=\"mono one\">"_h << e[0] << "</td><td>"_h << e[1]
      << "</td><td class=\"n\">"_h << count(fmt(e[2])) << "</td></tr>"_h;
  }
  h << "</table>"_h;
}

}  // namespace

// Passes on the aivis module's wording, so that the words are chosen in one place. crawler_cells
// compares the result with "Allowed".
std::string robots_word(const Json& c) {
  return aivis::robots_word(c);
}

std::string served_word(const Json& c) {
  return aivis::served_word(c);
}

// Without a summary the section is empty text, heading included. With one, the members read
// through at() must exist, as a missing one throws.
std::string aivis_section(const std::optional<Json>& summary) {
  if (!summary) return "";
  Html h;
  h << "<section><h2>Rendering and AI Visibility</h2>"_h;
  if (rendering_measured(*summary)) rendering_block(h, summary->at("rendering"));
  if (crawlers_measured(*summary)) crawlers_block(h, *summary);
  checks_block(h, *summary);
  h << "</section>"_h;
  return h.take();
}

// Without a summary the one general sentence replaces the two narrower ones. Otherwise there are
// none, one or two, with rendering before crawlers.
std::vector<std::string> aivis_unmeasured(const std::optional<Json>& summary) {
  if (!summary) return {std::string(UNMEASURED_ALL)};
  std::vector<std::string> out;
  if (!rendering_measured(*summary)) out.emplace_back(UNMEASURED_RENDERING);
  if (!crawlers_measured(*summary)) out.emplace_back(UNMEASURED_CRAWLERS);
  return out;
}

}  // namespace zelto::report
