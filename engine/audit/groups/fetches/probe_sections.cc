// IN-112, IN-087 and TE-039: the host variants, the separate mobile pages
// and the IndexNow key file, read from the rows the extra requests stored.
#include <algorithm>

#include "core/json.h"
#include "core/link_rel.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "fetches.h"

namespace zelto::checks::fetches_group {

namespace {

// Judges what the extra requests stored, sending no request itself. Each section first gives up
// with not_made() unless the frame says those requests ran, then walks the rows of its own purpose
// and turns mismatches into findings. What a row is compared with comes from the crawl: the saved
// robots.txt, the saved key, or the stored response of the desktop page. The helpers ahead of the
// sections shorten quoted URLs, word a missing status and pull the canonicals out of a stored
// mobile page.
constexpr std::size_t kCut = 80;

const std::string kCanonicalXPath = "//link[" + rel_has_xpath("canonical") + "]/@href";

// Counts code points, not bytes, so a cut never lands inside a multi-byte character; broken bytes
// are repaired first because the text may come from another site. 81 code points lose the last
// one, 80 stay whole, and no ellipsis marks the cut.
std::string cut(std::string_view text, std::size_t n = kCut) {
  std::u32string u = to_u32(repair_utf8(text));
  if (u.size() > n) u.resize(n);
  return from_u32(u);
}

// An unset status and 0 both mean that no answer came, so the evidence reads "answers nothing"
// instead of "answers 0".
std::string status_text(const std::optional<std::int64_t>& s) {
  return !s || *s == 0 ? "nothing" : std::to_string(*s);
}

// The fields are findings, judged, not checkable and needs: nothing was judged and one thing could
// not be checked.
Final not_made() {
  return {{}, 0, 1, std::string(WHY) + ", not made for this crawl"};
}

// Each href is normalised against the mobile page's own URL, since the caller compares the results
// with absolute page URLs as plain strings. A blank body or one that fails to parse gives an empty
// list, which the caller words as "no canonical".
std::vector<std::string> canonicals_of(const std::string& rest, const std::string& ctype,
                                       const std::string& url) {
  std::vector<std::string> out;
  if (strip(rest).empty()) return out;
  try {
    crawl::Doc d = crawl::parse_html(rest, crawl::html_encoding(rest, ctype));
    for (const std::string& href : d.root().xpath_strings(kCanonicalXPath)) {
      out.push_back(normalize(strip(href), url));
    }
  } catch (const std::exception&) {
    // No document: the pair has no canonical.
  }
  return out;
}

}  // namespace

Final host_variants(Crawl& c, const Frame& f) {
  if (!f.fetched) return not_made();
  const std::vector<Probe> rows = f.rows("host variant robots.txt");
  const std::string canonical = c.setting("robots_txt");
  // The setting holds either the file's text or this mark. Read as a robots.txt, the mark would
  // yield no rules, and each variant with rules of its own would be reported as different.
  if (canonical.starts_with("unavailable:")) {
    return {{},
            0,
            std::max<std::int64_t>(1, static_cast<std::int64_t>(rows.size())),
            "robots.txt of the site's other host names, and the canonical host's own, which "
            "could not be fetched for this crawl, so there is nothing to compare them with"};
  }
  const std::set<std::string> mine = rules(canonical);
  Final out{
      {}, static_cast<std::int64_t>(rows.size()), 0, "robots.txt of the site's other host names"};
  for (const Probe& row : rows) {
    // An error, a redirect or no answer is no rival robots.txt, so the row raises nothing, yet it
    // stays in the judged count.
    if (row.status != 200) continue;
    const std::set<std::string> theirs = rules(repair_utf8(row.body.value_or("")));
    if (theirs == mine) continue;
    std::vector<std::string> extra, lack;
    // set_difference needs both ranges sorted the same way, which the two std::set objects
    // guarantee.
    std::set_difference(theirs.begin(), theirs.end(), mine.begin(), mine.end(),
                        std::back_inserter(extra));
    std::set_difference(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                        std::back_inserter(lack));
    std::string e = "answers 200 with its own robots.txt, unlike the canonical host's";
    if (mine.empty()) e += " (which has none)";
    // The sets differ here, so when extra is empty lack has an entry and front() is valid. Only
    // one rule is quoted: with /a here and /a plus /b there, the evidence names /b.
    e += !extra.empty() ? ": it has " + extra.front() : ": it lacks " + lack.front();
    out.findings.push_back({row.url, e});
  }
  return out;
}

Final mobile_pages(Crawl& c, const Frame& f) {
  if (!f.fetched) return not_made();
  const std::vector<Probe> rows = f.rows("mobile alternate");
  Final out{{},
            static_cast<std::int64_t>(rows.size()),
            0,
            "separate mobile pages named by rel=alternate media (asked with a mobile user agent)"};
  for (const Probe& row : rows) {
    const std::string body = row.body.value_or("");
    // A stored body is one line of JSON, a newline, then the mobile page itself. With no newline
    // the whole body is the JSON line and the page is empty.
    const std::size_t nl = body.find('\n');
    const std::string head = body.substr(0, nl);
    const std::string rest = nl == std::string::npos ? "" : body.substr(nl + 1);
    std::string desktop, href, ctype;
    try {
      Json j = loads(head);
      // Findings are filed under the desktop URL, so a row that does not name one cannot be
      // reported and is passed over.
      if (!j.is_object() || !j.contains("desktop") || !j["desktop"].is_string()) continue;
      desktop = j["desktop"].get<std::string>();
      if (j.contains("href") && j["href"].is_string()) href = j["href"].get<std::string>();
      if (j.contains("content_type") && j["content_type"].is_string())
        ctype = j["content_type"].get<std::string>();
    } catch (const std::exception&) {
      continue;
    }
    // A failed mobile page gives this one finding and no more: its canonical and fragment are not
    // looked at.
    if (row.status != 200) {
      out.findings.push_back({desktop, "its mobile page " + cut(row.url) + " answers " +
                                           status_text(row.status) +
                                           " while this page serves content"});
      continue;
    }
    const std::vector<std::string> canonicals = canonicals_of(rest, ctype, row.url);
    const Response* r = c.response(desktop);
    // The desktop page may itself name another canonical. With /p?x=1 pointing to /p, a mobile
    // page may point back to either one.
    const std::string own = r && !r->canonical.empty() ? r->canonical : desktop;
    auto listed = [&](const std::string& u) {
      return std::find(canonicals.begin(), canonicals.end(), u) != canonicals.end();
    };
    // One match among several canonicals is enough; otherwise only the first is quoted.
    if (!listed(desktop) && !listed(own)) {
      std::string e = "its mobile page " + cut(row.url) + " has ";
      e += !canonicals.empty() && !canonicals.front().empty()
               ? "a canonical to " + cut(canonicals.front())
               : "no canonical";
      e += ", not one back to this page";
      if (!row.redirect_to.empty()) e += " (it was redirected to " + cut(row.redirect_to) + ")";
      out.findings.push_back({desktop, e});
    }
    // Tested apart from the canonical, so one row can raise two findings for the same desktop
    // page.
    if (href.find('#') != std::string::npos) {
      out.findings.push_back({desktop, "its mobile URL carries a fragment: " + cut(href)});
    }
  }
  return out;
}

Final key_file(Crawl& c, const Frame& f) {
  // The extra requests read the key file with the saved key: without them
  // no key is known to this crawl, whatever is saved now.
  if (!f.fetched) return not_made();
  const std::string key = c.setting("indexnow_key");
  // Stop here, because an empty file would match an empty key.
  if (key.empty()) {
    return {{},
            0,
            1,
            "your IndexNow key (not given: none was saved in Settings, Connections when this "
            "crawl's extra requests ran, nor given to zelto_fetch --indexnow-key or "
            "ZELTO_INDEXNOW_KEY), so Zelto can read its key file"};
  }
  Final out;
  std::int64_t blocked = 0;
  for (const Probe& row : f.rows("indexnow key file")) {
    const std::string text = strip(repair_utf8(row.body.value_or("")));
    // -1 marks a file that was not asked for because robots.txt disallows it. It must be caught
    // before the tests below, which would report it as a missing key file.
    if (row.status == -1) {
      ++blocked;
      continue;
    }
    // The file's text was stripped above, so a trailing newline does no harm, but the comparison
    // is exact, letter case included.
    if (row.status == 200 && text != key) {
      out.findings.push_back({row.url,
                              "the key file answers 200 but does not hold the key, so IndexNow "
                              "answers 403 to submissions that rely on it"});
    } else if (row.status != 200) {
      out.findings.push_back(
          {row.url, "no key file here (it answers " + status_text(row.status) +
                        "), the root location IndexNow recommends: unless your submissions name "
                        "another place (keyLocation), IndexNow answers 403, key not found"});
    }
  }
  // A blocked file moves from one count to the other: one blocked row gives 0 judged and 1 not
  // checkable.
  out.judged = 1 - blocked;
  out.not_checkable = blocked;
  out.needs = "the IndexNow key file at the root of the site";
  if (blocked > 0) {
    out.needs += " (robots.txt disallows it for ZeltoBot, so Zelto did not ask for it)";
  }
  return out;
}

}  // namespace zelto::checks::fetches_group
