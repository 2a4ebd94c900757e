// The facts of one page: its first title, description and H1, its H2
// texts, the fingerprint of its raw HTML without self-references, the
// fingerprints of its main text and the shingles of that text.
#include <libdeflate.h>

#include <algorithm>
#include <cstring>

#include "core/ascii_find.h"
#include "core/digest.h"
#include "core/regex.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "crawl/crawler/html/heading_capped.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "duplicates.h"
#include "radix.h"

namespace zelto::checks::duplicates {

namespace {

const Regex URL_BYTES(
    "(?a)<link\\b[^>]*\\brel\\s*=\\s*[\"']?canonical\\b[^>]*>|"
    "<meta\\b[^>]*\\bproperty\\s*=\\s*[\"']?og:url\\b[^>]*>|"
    "\\snonce\\s*=\\s*(?:\"[^\"]*\"|'[^']*'|[^\\s>]+)",
    Regex::IGNORECASE);

std::size_t find_from(std::string_view hay, std::string_view needle, std::size_t from) {
  return find_ascii_folded(hay, needle, from);
}

// False when URL_BYTES cannot match raw: each of its branches needs
// "canonical", "og:url" or "nonce", in any case, and most pages hold none
// of them. The letters outside ASCII that match ASCII ones without case
// (the Kelvin sign, the long s, the dotted and dotless i) leave the
// question to the expression itself.
bool may_hold_url_bytes(std::string_view raw) {
  for (std::string_view wide : {"\xE2\x84\xAA", "\xC5\xBF", "\xC4\xB0", "\xC4\xB1"}) {
    if (raw.find(wide) != std::string_view::npos) return true;
  }
  for (std::string_view word : {"canonical", "og:url", "nonce"}) {
    if (find_from(raw, word, 0) != std::string::npos) return true;
  }
  return false;
}

// Deletes every occurrence of needle (ASCII lower case) from raw, ASCII
// letters matched without case.
void delete_all(std::string& raw, const std::string& needle) {
  if (needle.empty() || raw.size() < needle.size()) return;
  auto find = [&](std::size_t from) { return find_from(raw, needle, from); };
  // Kept bytes are moved down over the deleted ones in place; the search
  // only reads past the last match, which nothing has been moved into.
  std::size_t kept = 0, from = 0;
  auto keep_up_to = [&](std::size_t end) {
    if (kept != from) std::memmove(raw.data() + kept, raw.data() + from, end - from);
    kept += end - from;
  };
  for (std::size_t at = find(0); at != std::string::npos; at = find(from)) {
    keep_up_to(at);
    from = at + needle.size();
  }
  if (from == 0) return;
  keep_up_to(raw.size());
  raw.resize(kept);
}

std::string escape_slashes(const std::string& s) {
  std::string out;
  for (char ch : s) out += ch == '/' ? std::string("\\/") : std::string(1, ch);
  return out;
}

std::string percent_path(const std::string& path) {
  static const char* HEX = "0123456789ABCDEF";
  std::string out;
  for (unsigned char ch : path) {
    if (std::isalnum(ch) && ch < 0x80) {
      out += static_cast<char>(ch);
    } else if (ch == '_' || ch == '.' || ch == '-' || ch == '~' || ch == '/' || ch == '%') {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      out += HEX[ch >> 4];
      out += HEX[ch & 15];
    }
  }
  return out;
}

std::string field(Crawl& c, const std::string& u, const Doc* d,
                  std::vector<std::string> (*fn)(const crawl::Doc&),
                  std::string PageTexts::*member) {
  if (d) {
    auto v = fn(*d);
    return v.empty() ? "" : strip(v.front());
  }
  return strip(c.page_texts(u).*member);
}

// Every form of u's address a page may carry (lower case), longest first:
// the address, with escaped slashes, and for a path longer than "/" the
// path with its query and fragment, the path, escaped and percent-encoded.
std::vector<std::string> own_forms(std::string_view u) {
  std::string path, query, fragment;
  try {
    auto s = crawl::split_url(u);
    path = s.path;
    query = s.query;
    fragment = s.fragment;
  } catch (const Error&) {
  }
  std::vector<std::string> forms = {std::string(u), escape_slashes(std::string(u))};
  if (path.size() > 1) {
    std::string tail = path;
    if (!query.empty()) tail += "?" + query;
    if (!fragment.empty()) tail += "#" + fragment;
    forms.push_back(tail);
    forms.push_back(path);
    forms.push_back(escape_slashes(path));
    forms.push_back(percent_path(path));
  }
  std::sort(forms.begin(), forms.end());
  forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
  std::stable_sort(forms.begin(), forms.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (auto& f : forms) f = ascii_lower(f);
  return forms;
}

// The first title, description meta and H1 of a page and its H2s, in
// document order, found in one walk.
struct Heads {
  Node title, description, h1;
  std::vector<Node> h2;
};

Heads heads(const Doc& d) {
  Heads h;
  walk(
      d,
      [&](const xmlNode* n) {
        if (n->type != XML_ELEMENT_NODE) return false;
        const Node el(const_cast<xmlNode*>(n));
        if (!h.title && element_named(n, "title")) h.title = el;
        if (!h.h1 && element_named(n, "h1")) h.h1 = el;
        if (element_named(n, "h2")) h.h2.push_back(el);
        if (!h.description && element_named(n, "meta")) {
          auto name = el.attr("name");
          if (name && ascii_lower(strip(*name)) == "description") h.description = el;
        }
        return true;
      },
      [](const xmlNode*) {});
  return h;
}

}  // namespace

std::string url_bytes_out(std::string_view raw) {
  if (!may_hold_url_bytes(raw)) return std::string(raw);
  return URL_BYTES.sub("", raw);
}

std::string own_url_out(std::string raw, std::string_view u) {
  for (const auto& f : own_forms(u)) delete_all(raw, f);
  return raw;
}

Print print_of(std::string_view data) {
  const std::string h = sha1_hex(data);
  auto nibble = [](char ch) {
    return static_cast<std::uint8_t>(ch <= '9' ? ch - '0' : ch - 'a' + 10);
  };
  Print p{};
  for (std::size_t i = 0; i < p.size(); ++i) {
    p[i] = static_cast<std::uint8_t>(nibble(h[2 * i]) << 4 | nibble(h[2 * i + 1]));
  }
  return p;
}

std::string hex_of(const Print& p) {
  return hex(std::string_view(reinterpret_cast<const char*>(p.data()), p.size()));
}

Print tech_print(std::string_view raw, std::string_view u) {
  std::optional<std::string> cut;  // raw without its URL bytes, when it may hold some
  if (may_hold_url_bytes(raw)) cut = URL_BYTES.sub("", raw);
  const std::string_view page = cut ? std::string_view(*cut) : raw;
  const std::vector<std::string> forms = own_forms(u);
  // Nothing is deleted from a page that holds no form of its address, so
  // it is hashed where it lies.
  const bool any = std::any_of(forms.begin(), forms.end(), [&](const std::string& f) {
    return find_from(page, f, 0) != std::string::npos;
  });
  if (!any) return print_of(page);
  std::string text = cut ? std::move(*cut) : std::string(raw);
  for (const auto& f : forms) delete_all(text, f);
  return print_of(text);
}

std::optional<std::vector<std::uint32_t>> shingles_of(const std::vector<std::string_view>& w,
                                                      std::string_view text) {
  if (w.size() < kLeastWords) return std::nullopt;
  // A shingle is its words joined by single spaces. Where they already
  // stand one space apart in the text they were read from (the common case
  // in collapsed text), that stretch is hashed where it lies; elsewhere the
  // checksum runs on over each word and space in turn.
  const std::size_t n = w.size();
  auto in_text = [&](std::string_view v) {
    return !text.empty() && v.data() >= text.data() &&
           v.data() + v.size() <= text.data() + text.size();
  };
  // apart[i]: how many words after word i follow their predecessor after
  // exactly one space of the text (counted up to a shingle's worth).
  std::vector<std::uint8_t> apart(n, 0);
  for (std::size_t i = n - 1; i-- > 0;) {
    const std::string_view a = w[i], b = w[i + 1];
    const bool next = in_text(a) && in_text(b) && b.data() == a.data() + a.size() + 1 &&
                      a.data()[a.size()] == ' ';
    if (next)
      apart[i] = static_cast<std::uint8_t>(std::min<std::size_t>(apart[i + 1] + 1, kShingleWords));
  }
  std::vector<std::uint32_t> out;
  out.reserve(n);
  for (std::size_t i = 0; i + kShingleWords <= n; ++i) {
    const std::string_view last = w[i + kShingleWords - 1];
    if (apart[i] >= kShingleWords - 1) {
      const char* from = w[i].data();
      out.push_back(
          libdeflate_crc32(0, from, static_cast<std::size_t>(last.data() + last.size() - from)));
      continue;
    }
    std::uint32_t crc = 0;
    for (std::size_t k = 0; k < kShingleWords; ++k) {
      if (k > 0) crc = libdeflate_crc32(crc, " ", 1);
      crc = libdeflate_crc32(crc, w[i + k].data(), w[i + k].size());
    }
    out.push_back(crc);
  }
  radix_sort(out);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::optional<std::vector<std::uint32_t>> shingles_of(const std::vector<std::string>& words) {
  return shingles_of(std::vector<std::string_view>(words.begin(), words.end()));
}

Facts facts(Crawl& c, const std::string& u, const Doc* d) {
  Facts f;
  if (d && d->root()) {
    // As titles(), descs(), h1s() and the H2s would give them, read at once.
    Heads h = heads(*d);
    f.title = h.title ? strip(h.title.text_content()) : "";
    f.description = h.description ? strip(h.description.get("content")) : "";
    // Headings without a documentation generator's permalink mark ("¶"),
    // as every heading check reads them.
    f.h1 = h.h1 ? strip(heading_text(h.h1)) : "";
    for (const auto& el : h.h2) {
      std::string t = strip(crawl::heading_words(el, kHeadingKept));
      if (!t.empty()) f.h2.push_back(t);
    }
  } else {
    f.title = field(c, u, d, titles, &PageTexts::title);
    f.description = field(c, u, d, descs, &PageTexts::description);
    f.h1 = field(c, u, d, h1s, &PageTexts::h1);
  }
  if (!d) return f;
  f.has_doc = true;
  auto raw = c.raw(u);
  if (raw && !raw->empty()) {
    f.tech = tech_print(*raw, u);
  }
  const std::string t = body_text(*d);
  const std::string lt = lower(t);
  auto r = c.rendered_here(u);
  if (r) {
    const std::string rt = body_text(*r);
    f.text = print_of(lower(rt));
    f.words = word_count(rt) > 0;
    f.shtext = print_of(lt);
  } else {
    f.text = f.shtext = print_of(lt);
  }
  // Lower-casing first and then splitting gives the words lower-cased.
  auto w = word_views(lt);
  if (!r) f.words = !w.empty();
  f.shingles = shingles_of(w, lt);
  if (f.shingles && f.shingles->size() > K) {
    f.shingle_count = static_cast<std::uint32_t>(f.shingles->size());
    f.shingles->resize(K);
    f.shingles->shrink_to_fit();
  }
  return f;
}

std::optional<std::vector<std::uint32_t>> all_shingles(Crawl& c, const std::string& u) {
  auto d = c.doc(u);
  if (!d) return std::nullopt;
  const std::string lt = lower(body_text(*d));
  auto out = shingles_of(word_views(lt), lt);
  c.drop(u);
  return out;
}

}  // namespace zelto::checks::duplicates
