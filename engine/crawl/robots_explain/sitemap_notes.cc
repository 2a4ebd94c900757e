// The note of a Sitemap line: whether it can be used as written, what this
// crawl got from the sitemap it names, and, for a line crawlers cannot use,
// the text to write instead ("fix").
//
//   Sitemap: /sitemap.xml             on https://e.com/blog/ gives the fix
//                                     "Sitemap: https://e.com/sitemap.xml"
//   Sitemap: https://e.com/a.xml Sitemap: https://e.com/b.xml
//                                     (a lost line break) gives two lines
#include "core/json.h"
#include "core/numbers.h"
#include "core/reference.h"
#include "core/text.h"
#include "crawl/robots/robots.h"
#include "walk.h"

namespace zelto::robots_explain {

namespace {

// The domain of the sitemaps protocol's own site, cited in the note.
constexpr std::string_view PROTOCOL_SITE = "sitemaps.org";

bool valid_scheme(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return false;
  return true;
}

// A scheme of its own and a host part that is not empty.
bool full_url(std::string_view val) {
  Reference r = split_reference(val);
  return r.scheme && valid_scheme(*r.scheme) && r.authority && !r.authority->empty();
}

// A reference resolved as a browser resolves a link: one that repeats the
// base's scheme is read as if it had none.
std::string resolve_loosely(std::string val, const std::string& base) {
  if (val.empty()) return base;
  Reference r = split_reference(val);
  if (r.scheme && valid_scheme(*r.scheme) && ascii_lower(*r.scheme) == scheme_of(base))
    val = val.substr(r.scheme->size() + 1);
  return resolve_reference(val, base);
}

// A value's truth as the stored sitemap records mean it: null, 0 and ""
// count as not set.
bool is_set(const Json& v) {
  if (v.is_null()) return false;
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) return !v.get<std::string>().empty();
  if (v.is_boolean()) return v.get<bool>();
  return !v.empty();
}

// A value written as text: numbers as the crawl stored them.
std::string as_text(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "";
  return dumps(v);
}

Json item(const Json& entry, std::size_t i) {
  return entry.is_array() && entry.size() > i ? entry[i] : Json();
}

std::string without_www(std::string host) {
  return host.starts_with("www.") ? host.substr(4) : host;
}

void several_note(Walk& w, const std::string& val, Json& note) {
  const std::vector<std::string> got = robots::sitemap_values(val);
  w.declared.insert(w.declared.end(), got.begin(), got.end());
  std::string say = "This line holds more than one address";
  if (lower(val).find("sitemap:") != std::string::npos)
    say += " (\"Sitemap:\" twice, with no line break)";
  say += ": a Sitemap line takes one full URL, so crawlers may not be able to use it.";
  std::string listed, fix;
  for (const std::string& address : got) {
    listed += (listed.empty() ? "" : ", ") + address;
    fix += (fix.empty() ? "" : "\n") + ("Sitemap: " + address);
  }
  say += got.empty() ? " Zelto found no full URL in it." : " Zelto read " + listed + ".";
  say += " Put each Sitemap on its own line.";
  note["tone"] = "bad";
  note["say"] = say;
  note["fix"] = fix;
}

void relative_note(const Prepared& p, const std::string& val, Json& note) {
  const std::string base = p.start.empty() ? "https://" + p.host + "/" : p.start;
  const std::string full = resolve_loosely(val, base);
  note["tone"] = "bad";
  note["say"] = "Not a full URL: crawlers need the complete address of a sitemap (" +
                std::string(PROTOCOL_SITE) +
                ", Google), so this line is not usable. Write: Sitemap: " + full;
  note["fix"] = "Sitemap: " + full;
}

void declared_note(const Prepared& p, const std::string& val, Json& note) {
  const Json st = p.sitemaps.contains(val) ? p.sitemaps[val] : Json();
  const bool exists = !st.is_null() && !(st.is_array() && st.empty());
  const Json status = item(st, 0);
  const Json error = item(st, 2);
  const bool has_status = exists && is_set(status);
  const bool has_error = exists && is_set(error);
  std::string tone, say;
  if (exists && status.is_number() && status.get<double>() == 200 && !has_error) {
    const Json count = item(st, 1);
    const auto n = count.is_number() ? count.get<std::int64_t>() : 0;
    tone = "ok";
    say = "Declares a sitemap. This crawl read it: " + format_thousands(n) + " URL" +
          (n == 1 ? "" : "s") + ".";
  } else if (has_status) {
    tone = "bad";
    say = "Declares a sitemap that answered " + as_text(status);
    if (has_error && !as_text(error).starts_with("status")) say += " (" + as_text(error) + ")";
    say += ": crawlers get nothing from it.";
  } else if (has_error) {
    tone = "bad";
    say = "Declares a sitemap this crawl could not read: " + as_text(error) + ".";
  } else {
    std::string there;
    try {
      there = host_name(val);
    } catch (const Error&) {
    }
    tone = "info";
    say =
        without_www(there) != without_www(p.host)
            ? "Declares a sitemap on another host: allowed when declared here (Google accepts it)."
            : "Declares a sitemap. This crawl did not read it.";
  }
  if (scheme_of(val) == "http" && p.start.starts_with("https")) {
    say += " It is http:// on an https:// site; the https:// address is the one to declare.";
    if (tone == "ok") tone = "warn";
  }
  note["tone"] = tone;
  note["say"] = say;
}

}  // namespace

void sitemap_note(const Prepared& p, Walk& w, const std::string& val, Json& note) {
  if (split_whitespace(val).size() > 1) {
    several_note(w, val, note);
    return;
  }
  w.declared.push_back(val);
  if (!full_url(val)) {
    relative_note(p, val, note);
    return;
  }
  declared_note(p, val, note);
}

}  // namespace zelto::robots_explain
