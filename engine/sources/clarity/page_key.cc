// Page keys: the one form under which a page's behaviour data is filed, so
// Clarity's addresses, exports and the crawl's addresses meet.
#include "clarity.h"
#include "core/percent.h"
#include "core/regex.h"
#include "core/text.h"
#include "core/url_split.h"

namespace zelto::clarity {

namespace {

const Regex WEB("^https?://", Regex::IGNORECASE);
const Regex TRACKING(
    "^(utm_[a-z]+|gclid|gbraid|wbraid|fbclid|msclkid|dclid|yclid|mc_cid|mc_eid|_ga|_gl|ref|"
    "srsltid)$",
    Regex::IGNORECASE);

std::string decoded(std::string_view s) {
  return repair_utf8(percent_decode(s, true));
}

std::string encoded(std::string_view s) {
  // The loop turns each escaped space into "+", giving "a+b" for the value "a b". The step of 2
  // and the loop's own increment together pass the three characters of "%20".
  std::string e = percent_encode(s, "");
  std::string out;
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (e.compare(i, 3, "%20") == 0) {
      out += '+';
      i += 2;
    } else {
      out += e[i];
    }
  }
  return out;
}

// Decodes and encodes again, so two spellings of one parameter give one key. Order is kept, not
// sorted: "a=1&utm_source=x&&b" becomes "a=1&b=".
std::string kept_query(std::string_view query) {
  std::string out;
  std::size_t at = 0;
  // The bound includes the end, so a trailing "&" leads to one last empty piece, which is skipped.
  while (at <= query.size()) {
    std::size_t amp = query.find('&', at);
    std::string_view piece =
        query.substr(at, amp == std::string_view::npos ? std::string_view::npos : amp - at);
    if (!piece.empty()) {
      std::size_t eq = piece.find('=');
      std::string name = decoded(piece.substr(0, eq));
      std::string value = eq == std::string_view::npos ? "" : decoded(piece.substr(eq + 1));
      // Tested on the decoded name, so an escaped spelling of a tracking name is dropped too.
      if (!TRACKING.test(name)) {
        if (!out.empty()) out += '&';
        out += encoded(name) + "=" + encoded(value);
      }
    }
    if (amp == std::string_view::npos) break;
    at = amp + 1;
  }
  return out;
}

}  // namespace

// An empty result means the text is no web address, and callers must skip it.
std::string page_key(std::string_view u) {
  std::string text = strip(u);
  if (!WEB.test(text)) return "";
  UrlSplit p = url_split(text);
  std::string query = kept_query(p.query);
  std::string key =
      ascii_lower(p.scheme) + "://" + lower(p.netloc) + (p.path.empty() ? "/" : p.path);
  if (!query.empty()) key += "?" + query;
  return key;
}

}  // namespace zelto::clarity
