// Viewport checks. viewports() gives the content of every viewport meta
// element; vp() the settings of the first one ("width=device-width,
// initial-scale=1" -> width: device-width, initial-scale: 1).
//
// The settings are read as browsers read them (audit/base/viewport_settings.h).
#include <charconv>
#include <cmath>
#include <limits>

#include "audit/base/viewport_settings.h"
#include "core/text.h"
#include "markup_outline.h"

namespace zelto::checks::markup_outline {

namespace {

using Settings = std::map<std::string, std::string>;

// Used with fullmatch, so "320", "320.5" and "320px" are fixed widths, while "device-width" and an
// empty string are not.
const Regex FIXED_WIDTH(R"(\d+(\.\d+)?(px)?)");

// The static empty map lets the checks look up a setting without first asking whether the page has
// a viewport, and keeps the returned reference valid.
const Settings& settings_of(const Viewport& v) {
  static const Settings kNone;
  return v.settings ? *v.settings : kNone;
}

// Null means the key is absent, which differs from a pointer to an empty value. The pointer leads
// into the map and lasts only as long as that entry.
const std::string* setting(const Settings& s, const std::string& key) {
  auto it = s.find(key);
  return it == s.end() ? nullptr : &it->second;
}

// digits with single underscores between them, from i; the digits without
// underscores, or nullopt when none are there.
std::optional<std::string> digit_part(std::string_view t, std::size_t& i) {
  // i is left on the first character not taken, and the caller goes on from there. "1_000" gives
  // "1000", but in "1__0" reading stops at the first underscore, so read_number then rejects the
  // text.
  std::string out;
  while (i < t.size()) {
    if (t[i] >= '0' && t[i] <= '9') {
      out += t[i++];
    } else if (t[i] == '_' && !out.empty() && i + 1 < t.size() && t[i + 1] >= '0' &&
               t[i + 1] <= '9') {
      ++i;
    } else {
      break;
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

// translate changes just the letters of VIEWPORT, which is enough to match the name in any mix of
// upper and lower case.
std::vector<std::string> viewports(const Doc& d) {
  std::vector<std::string> out;
  for (const auto& m :
       d.root().xpath("//meta[translate(@name,'VIEWPORT','viewport')='viewport']")) {
    out.push_back(m.get("content"));
  }
  return out;
}

std::optional<Settings> vp(const Doc& d) {
  auto all = viewports(d);
  if (all.empty()) return std::nullopt;
  return viewport_settings(all.front());
}

// settings stays unset when there is no viewport meta, so no_initial can tell that page from one
// whose viewport lacks the setting.
Viewport view(const Doc& d, const Scan* s) {
  Viewport v;
  v.contents = viewports(d);
  if (!v.contents.empty()) v.settings = viewport_settings(v.contents.front());
  v.amp = is_amp(d, s);
  return v;
}

// Checks the syntax by hand and then rebuilds a plain form for from_chars, which takes neither
// underscores nor a leading plus. "+1_0.5e1" becomes "10.5e1" and gives 105. The sign is kept
// apart and applied at the end.
std::optional<double> read_number(std::string_view text) {
  std::string t = lower(strip(text));
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  std::string_view rest = std::string_view(t).substr(i);
  const double inf = std::numeric_limits<double>::infinity();
  if (rest == "inf" || rest == "infinity") return negative ? -inf : inf;
  if (rest == "nan") return std::numeric_limits<double>::quiet_NaN();
  auto whole = digit_part(t, i);
  std::optional<std::string> frac;
  if (i < t.size() && t[i] == '.') {
    ++i;
    frac = digit_part(t, i);
  }
  // One side of the point may be missing, since the rebuilt text fills it with 0: ".5" is read as
  // 0.5 and "5." as 5.0. A lone "." has neither side and is refused.
  if (!whole && !frac) return std::nullopt;
  std::string exp;
  if (i < t.size() && t[i] == 'e') {
    ++i;
    std::string sign;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) sign = t[i++];
    auto e = digit_part(t, i);
    if (!e) return std::nullopt;
    exp = "e" + sign + *e;
  }
  // Leftover characters make the whole text invalid, so "2x" is not read as 2.
  if (i != t.size()) return std::nullopt;
  std::string plain = whole.value_or("0") + "." + frac.value_or("0") + exp;
  double value = 0;
  auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // from_chars leaves value unchanged when the result is out of range, so the exponent's sign
  // picks the replacement: "1e-999" gives 0 and "1e999" gives infinity.
  if (ec == std::errc::result_out_of_range) value = exp.find('-') != std::string::npos ? 0 : inf;
  return negative ? -value : value;
}

Answer userscale(const Viewport& v) {
  const std::string* x = setting(settings_of(v), "user-scalable");
  if (!x || (*x != "no" && *x != "0")) return {};
  return "user-scalable=" + *x;
}

Answer maxscale(const Viewport& v) {
  const std::string* x = setting(settings_of(v), "maximum-scale");
  if (!x) return {};
  auto n = read_number(*x);
  if (!n) return "maximum-scale=" + *x + " is not a number";
  // The order of the tests makes the tiers: 1.5 is a finding, 3 goes to review, and 5 or more
  // passes.
  if (*n < 2) return "maximum-scale=" + *x;
  if (*n < 5) {
    return Answer::review("maximum-scale=" + *x + " (zoom limited below 5x: axe best practice)");
  }
  return {};
}

Answer many_viewports(const Viewport& v) {
  auto n = v.contents.size();
  if (n < 2) return {};
  return std::to_string(n) + " viewport meta tags";
}

Answer no_viewport(const Viewport& v) {
  // One viewport meta with a width is enough, wherever it stands among them. The checks that use
  // settings read the first one only.
  for (const auto& c : v.contents) {
    if (c.find("width=") != std::string::npos) return {};
  }
  return "no viewport meta with width=";
}

Answer no_width(const Viewport& v) {
  // A page with no viewport meta at all is left to no_viewport; this check speaks only when
  // viewports exist and none has a width.
  if (v.contents.empty() || no_viewport(v).kind == Answer::Kind::pass) return {};
  return "viewport without width=";
}

Answer fixed_width(const Viewport& v) {
  const Settings& s = settings_of(v);
  if (s.empty()) return {};
  const std::string* w = setting(s, "width");
  std::string width = w ? *w : "";
  if (!FIXED_WIDTH.fullmatch(width)) return {};
  return "viewport width=" + width;
}

Answer no_initial(const Viewport& v) {
  // Only the key's presence matters here; init judges the value.
  if (!v.settings || v.settings->count("initial-scale")) return {};
  return "viewport without initial-scale";
}

Answer init(const Viewport& v) {
  const std::string* x = setting(settings_of(v), "initial-scale");
  if (!x) return {};
  auto n = read_number(*x);
  if (!n) return "initial-scale=" + *x + " is not a number";
  if (*n < 1) return "initial-scale=" + *x + " (below 1)";
  if (*n > 1) return Answer::review("initial-scale=" + *x + " (above 1: the page opens zoomed in)");
  return {};
}

Answer minscale(const Viewport& v) {
  const std::string* x = setting(settings_of(v), "minimum-scale");
  // AMP pages are exempt. On other pages the setting is reported whatever its value, so it is not
  // parsed.
  if (!x || v.amp) return {};
  return "minimum-scale=" + *x + " on a page that is not AMP";
}

// The first html event of the scan decides, even when it says no. The parsed document is asked
// only when there is no scan or the scan holds no html event.
bool is_amp(const Doc& d, const Scan* s) {
  if (s) {
    for (const auto& e : s->events) {
      if (e.tag == "html") return e.attr("amp") || e.attr("\xE2\x9A\xA1");
    }
  }
  auto html = d.root().xpath("//html");
  if (html.empty()) return false;
  return html.front().has_attr("amp") || html.front().has_attr("\xE2\x9A\xA1");
}

}  // namespace zelto::checks::markup_outline
