// Page addresses of a report made absolute against the crawl's start
// address: relative references resolved as RFC 3986 section 5.2 says, an
// address that begins "http://" or "https://" left as it is.
#include "core/regex.h"
#include "crawl/crawler/address/url.h"
#include "zelto_dataimport.h"

namespace zelto::dataimport {

namespace {

// RFC 3986 appendix B, with which parts are there at all.
struct Reference {
  std::optional<std::string> scheme, authority, query, fragment;
  std::string path;
};

Reference split(const std::string& text) {
  static const Regex kParts(R"(^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\?([^#]*))?(#(.*))?)");
  auto m = kParts.match(text);
  Reference r;
  if (m->matched(2)) r.scheme = m->group(2);
  if (m->matched(4)) r.authority = m->group(4);
  r.path = m->group(5);
  if (m->matched(7)) r.query = m->group(7);
  if (m->matched(9)) r.fragment = m->group(9);
  return r;
}

std::string joined(const Reference& r) {
  std::string out;
  if (r.scheme) out += *r.scheme + ":";
  if (r.authority) out += "//" + *r.authority;
  out += r.path;
  if (r.query) out += "?" + *r.query;
  if (r.fragment) out += "#" + *r.fragment;
  return out;
}

std::string resolve(const Reference& base, const std::string& text) {
  if (text.empty()) return joined(base);
  Reference r = split(text), t;
  if (r.scheme) {
    t = r;
    t.path = crawl::remove_dot_segments(r.path);
    return joined(t);
  }
  t.scheme = base.scheme;
  t.fragment = r.fragment;
  if (r.authority) {
    t.authority = r.authority;
    t.path = crawl::remove_dot_segments(r.path);
    t.query = r.query;
    return joined(t);
  }
  t.authority = base.authority;
  if (r.path.empty()) {
    t.path = base.path;
    t.query = r.query ? r.query : base.query;
  } else {
    t.query = r.query;
    if (r.path.starts_with('/')) {
      t.path = crawl::remove_dot_segments(r.path);
    } else if (base.authority && base.path.empty()) {
      t.path = crawl::remove_dot_segments("/" + r.path);
    } else {
      auto slash = base.path.rfind('/');
      std::string folder = slash == std::string::npos ? "" : base.path.substr(0, slash + 1);
      t.path = crawl::remove_dot_segments(folder + r.path);
    }
  }
  return joined(t);
}

}  // namespace

Absu absu_for(const std::string& start) {
  if (start.empty()) return [](const std::string& u) { return u; };
  return [base = split(start)](const std::string& u) {
    static const Regex kWebAddress("https?://");
    if (kWebAddress.match(u)) return u;
    return resolve(base, u);
  };
}

}  // namespace zelto::dataimport
