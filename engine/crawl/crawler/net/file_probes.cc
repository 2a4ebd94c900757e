/*
 * Asks the crawled site for a few well-known files and for its home page under different
 * Accept-Language values, and keeps the answers as rows of the table probes. Both entry points
 * test an address against robots.txt before asking it and call polite before a request. In the
 * language probe the first answer is also the input: its hreflang links decide which languages and
 * which further pages are asked. A failed request becomes data, not an exception, so one bad
 * answer does not end the rest.
 */
#include "net/file_probes.h"
#include "core/byte_units.h"

#include <cxxabi.h>

#include <array>
#include <cstdint>
#include <memory>
#include <typeinfo>

#include "address/url.h"
#include "core/http.h"
#include "core/regex.h"
#include "core/text.h"
#include "net/fetch_limits.h"
#include "net/identity.h"
#include "net/site_requests.h"
#include "store/safe_out.h"

namespace zelto::crawl {

namespace {

struct FileProbe {
  std::string_view path;    // "" asks the start address itself
  std::string_view accept;  // the Accept header, or ""
  std::string_view purpose;
};

constexpr std::array<FileProbe, 4> PROBES{{
    {"/llms.txt", "", "llms.txt"},
    {"/.well-known/ard.json", "", "agent manifest"},
    {"/.well-known/ai-catalog.json", "", "agent manifest"},
    {"", "text/markdown", "markdown version"},
}};

constexpr std::size_t kFileBody = 256 * KiB;
constexpr std::size_t kLangBody = 8192;

// A probe waits as long as a page's request may (ZELTO_FETCH_TIMEOUT): a
// slow start page once held the crawl 20 s before it began, whatever the
// timeout said.
double probe_timeout() {
  return static_cast<double>(fetch_timeout());
}

// Drops the parameters and the case: "Text/HTML; charset=utf-8" gives "text/html". A missing
// header gives an empty string.
std::string media_type(const http::Headers& h) {
  std::string raw = h.get("Content-Type").value_or("");
  return ascii_lower(strip(raw.substr(0, raw.find(';'))));
}

// The text of one character reference's name ("amp", "#38", "#x26").
// A number past U+10FFFF, a surrogate or 0 names no character: it reads as
// U+FFFD, as browsers read it.
std::string referenced(const std::string& name) {
  if (name == "amp") return "&";
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name == "quot") return "\"";
  if (name == "apos") return "'";
  // The pattern in decode_refs lets only "#" with at least one digit get this far, so name[1]
  // exists.
  const bool hex = name[1] == 'x' || name[1] == 'X';
  std::uint64_t cp = 0;
  for (char c : name.substr(hex ? 2 : 1)) {
    // Setting bit 0x20 lowers a letter, so 'A' and 'a' both give 10; "#x26" adds up to 2 * 16 + 6
    // = 38, the ampersand.
    const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    cp = cp * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    // Stopping at the first value out of range keeps a very long number from wrapping round to a
    // valid character.
    if (cp > 0x10FFFF) break;
  }
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  return from_u32(std::u32string(1, static_cast<char32_t>(cp)));
}

// Character references of an attribute value (the ones hrefs carry).
std::string decode_refs(const std::string& s) {
  // The text is read once and replacements are not read again, so "&amp;lt;" becomes "&lt;" and
  // not "<". Names outside this list stay as written.
  static const Regex ref(R"(&(#[0-9]+|#[xX][0-9a-fA-F]+|amp|lt|gt|quot|apos);)");
  std::string out;
  std::size_t at = 0;
  for (const Match& m : ref.finditer(s)) {
    out += s.substr(at, m.start() - at);
    out += referenced(m.group(1));
    at = m.end();
  }
  return out + s.substr(at);
}

struct LangAnswer {
  int status = 0;
  std::string location, type;
  std::string body;
};

// Asks one page in one language; an empty lang adds no Accept-Language. Redirects are not
// followed, because the Location is part of what the probe records. A failed request comes back as
// status 0 with the reason in type, which ends up in the content_type column.
LangAnswer lang_get(const std::string& u, const std::string& lang, double rps) {
  polite(rps);
  HeaderList more;
  if (!lang.empty()) more.emplace_back("Accept-Language", lang);
  http::Headers h = hdrs(u, more);
  try {
    http::Response r =
        site_get(u, {.headers = h, .timeout = probe_timeout(), .follow_redirects = false});
    return {r.status, r.headers.get("Location").value_or(""), media_type(r.headers),
            r.body.substr(0, kLangBody)};
  } catch (const std::exception& e) {
    return {0, "", "failed: " + error_kind(e), ""};
  }
}

}  // namespace

// Read with PCRE2, never std::regex: its matcher recurses once a character,
// and a home page whose <link> held an inline icon of 100 KB overflowed the
// stack.
std::vector<Alternate> hreflang_alternates(const std::string& source, const std::string& home) {
  static const Regex link_rx(R"(<link\b[^>]*>)", Regex::IGNORECASE);
  static const Regex lang_rx(R"(hreflang\s*=\s*["']?([^"'\s>]+))", Regex::IGNORECASE);
  // This cannot match inside "hreflang=", since only white space may stand between "href" and the
  // equals sign.
  static const Regex href_rx(R"(href\s*=\s*["']?([^"'\s>]+))", Regex::IGNORECASE);
  std::vector<Alternate> out;
  for (const Match& link : link_rx.finditer(source)) {
    const std::string tag = link.group();
    const std::optional<Match> lm = lang_rx.search(tag);
    const std::optional<Match> hm = href_rx.search(tag);
    if (!lm || !hm) continue;
    if (ascii_lower(tag).find("alternate") == std::string::npos) continue;
    std::string href = hm->group(1);
    auto n = normalize(decode_refs(href), home);
    // An href with no normal form is kept as written, so target is not always an absolute address.
    out.push_back({lm->group(1), n ? *n : href});
  }
  return out;
}

// A request error gives its own kind; another exception gives its class name without the
// namespace, so std::runtime_error reads "runtime_error".
std::string error_kind(const std::exception& e) {
  if (auto* r = dynamic_cast<const http::RequestError*>(&e)) return r->kind();
  int status = 0;
  const char* mangled = typeid(e).name();
  // The demangled name is allocated with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string full = status == 0 && name ? name.get() : mangled;
  auto colon = full.rfind("::");
  return colon == std::string::npos ? full : full.substr(colon + 2);
}

// Writes one row per entry of PROBES. The status tells the outcomes apart: -1 for an address
// robots.txt disallows, 0 for a failed request, otherwise the HTTP status.
void probe_files(Store& st, const std::string& start, const robots::Robots& rp, double rps) {
  for (const FileProbe& p : PROBES) {
    std::string url = p.path.empty() ? start : http::resolve_location(start, std::string(p.path));
    std::string purpose(p.purpose);
    if (!rp.allowed(url, crawl_identity().token)) {
      st.db.execute("INSERT INTO probes(url, status, purpose) VALUES(?,?,?)",
                    {url, -1, purpose + ", disallowed by robots.txt"});
      continue;
    }
    try {
      polite(rps);
      HeaderList more;
      if (!p.accept.empty()) more.emplace_back("Accept", std::string(p.accept));
      http::Response r = site_get(
          url, {.headers = hdrs(url, more), .timeout = probe_timeout(), .follow_redirects = true});
      std::string final_url = r.url.empty() ? url : r.url;
      // The values go in by column position: url, status, redirect_to, purpose, content_type,
      // body. redirect_to stays empty unless the answer came from another address.
      st.db.execute("INSERT INTO probes VALUES(?,?,?,?,?,?)",
                    {url, r.status, final_url != url ? final_url : "", purpose,
                     media_type(r.headers), sql::Blob{r.body.substr(0, kFileBody)}});
    } catch (const std::exception& e) {
      st.db.execute("INSERT INTO probes(url, status, purpose) VALUES(?,?,?)",
                    {url, 0, purpose + ", failed: " + error_kind(e)});
    }
  }
}

void probe_languages(Store& st, const std::string& start, const robots::Robots& rp, double rps) {
  const std::string home = normalize(start).value_or(start);
  const std::string& token = crawl_identity().token;
  if (!rp.allowed(home, token)) {
    st.setting("accept_language", "not tested: robots.txt disallows the home page");
    return;
  }
  LangAnswer first = lang_get(home, "", rps);
  std::string source;
  if (first.status == 200) {
    source = first.body;
  } else if (!first.location.empty()) {
    // A home page that redirects has no links of its own to read, so they are taken from the page
    // it leads to.
    std::string target = http::resolve_location(home, first.location);
    if (rp.allowed(target, token)) {
      try {
        polite(rps);
        source = site_get(target, {.headers = hdrs(target),
                                   .timeout = probe_timeout(),
                                   .follow_redirects = true})
                     .body.substr(0, kFileBody);
      } catch (const std::exception&) {
        source.clear();
      }
    }
  }
  // The body was cut at a byte count, which can split a UTF-8 character, so it is repaired before
  // the patterns read it.
  std::vector<Alternate> alts = hreflang_alternates(repair_utf8(source), home);
  std::vector<std::string> langs;
  for (const Alternate& a : alts) {
    // x-default names no language to ask for, though its target still counts as a page below.
    if (ascii_lower(a.code) == "x-default") continue;
    std::string code = a.code;
    // Replacing underscores first makes "pt_BR" and "pt-BR" one language.
    std::replace(code.begin(), code.end(), '_', '-');
    if (std::find(langs.begin(), langs.end(), code) == langs.end()) langs.push_back(code);
  }
  if (langs.size() > static_cast<std::size_t>(LANG_MAX)) langs.resize(LANG_MAX);
  if (langs.empty()) {
    st.setting("accept_language", "not tested: the home page carries no hreflang");
    return;
  }
  std::vector<std::string> pages{home};
  for (const Alternate& a : alts) {
    if (a.target.empty() || !same_site(a.target, crawl_identity().host)) continue;
    if (std::find(pages.begin(), pages.end(), a.target) == pages.end()) pages.push_back(a.target);
  }
  if (pages.size() > static_cast<std::size_t>(LANG_PAGES)) pages.resize(LANG_PAGES);
  st.db.execute(
      "CREATE TABLE IF NOT EXISTS probes(url TEXT, status INT, redirect_to TEXT, purpose TEXT, "
      "content_type TEXT, body BLOB)");
  // A repeated run replaces its own rows; those of probe_files have other purposes and stay.
  st.db.execute("DELETE FROM probes WHERE purpose LIKE 'accept-language%'");
  long long rows = 0;
  for (const std::string& page : pages) {
    if (!rp.allowed(page, token)) continue;
    // The empty entry is the baseline the languages are compared with: 2 allowed pages and 3
    // languages give 2 * (3 + 1) = 8 rows.
    std::vector<std::string> asks{""};
    asks.insert(asks.end(), langs.begin(), langs.end());
    for (const std::string& lang : asks) {
      // The home page's baseline was already fetched above, so that answer is stored instead of
      // asking again.
      LangAnswer a = page == home && lang.empty() ? first : lang_get(page, lang, rps);
      st.db.execute(
          "INSERT INTO probes VALUES(?,?,?,?,?,?)",
          {page, a.status, a.location.empty() ? "" : http::resolve_location(page, a.location),
           "accept-language " + (lang.empty() ? std::string("none") : lang), a.type,
           sql::Blob{a.body}});
      ++rows;
    }
  }
  std::string n = std::to_string(pages.size()), l = std::to_string(langs.size());
  st.setting("accept_language", n + " pages in " + l + " languages and with none: " +
                                    std::to_string(rows) + " requests");
  st.db.commit();
  emit("  Accept-Language: " + n + " pages asked in " + l + " languages and with none");
}

}  // namespace zelto::crawl
