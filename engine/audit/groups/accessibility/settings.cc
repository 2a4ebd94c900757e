// Page judgments and element tests over whole-page settings: timed
// refresh, viewport zoom, language values, repeated ids, locked text
// spacing, description lists, autocomplete values, skip links and the
// title element.
#include <cmath>
#include <map>

#include "audit/base/viewport_settings.h"
#include "checks.h"
#include "core/percent.h"
#include "core/text.h"

namespace zelto::checks::accessibility {

namespace {

const char* const REFRESH_XP = "//meta[translate(@http-equiv,'REFSH','refsh')='refresh']";
const char* const VIEWPORT_XP = "//meta[translate(@name,'VIEWPORT','viewport')='viewport']";
const std::map<std::string, double> LIMIT = {
    {"letter-spacing", 0.12}, {"word-spacing", 0.16}, {"line-height", 1.5}};
const Words SINGLE = {"on", "off"};
const Words CONTACT_TYPES = {"home", "work", "mobile", "fax", "pager"};
const Words NOT_AUTOFILLED = {"submit", "reset", "button", "hidden"};
const Words LIST_SKIP = {"script", "template"};

using Record = std::map<std::string, std::string>;

// The leading number of x.
std::optional<double> num(std::string_view x) {
  static const Regex re(R"(\s*(-?\d*\.?\d+))");
  auto m = re.match(x);
  if (!m) return std::nullopt;
  try {
    return std::stod(m->group(1));
  } catch (const std::exception&) {
    return std::nullopt;  // digits of another script
  }
}

// Whether the whole of v reads as a floating-point number below zero.
bool negative_number(const std::string& v) {
  char* end = nullptr;
  double x = std::strtod(v.c_str(), &end);
  return end != v.c_str() && *end == '\0' && x < 0;
}

// The settings of each live viewport meta element, read as a browser reads
// them (white space parts them as commas do: "initial-scale=1
// maximum-scale=1" holds the zoom at 1), keys without a value left out, a
// maximum-scale of "yes" read as 1 and a negative one as none.
std::vector<Record> viewports(Driver& D, const Doc& d) {
  auto V = D.V(d);
  std::vector<Record> out;
  for (Node m : d.root().xpath(VIEWPORT_XP)) {
    if (V->in_dead(m)) continue;
    Record r;
    for (auto& [k, v] : viewport_settings(m.get("content"))) {
      if (k.empty() || v.empty()) continue;
      if (k == "maximum-scale") {
        if (v == "yes") v = "1";
        if (negative_number(v)) continue;
      }
      r[k] = v;
    }
    out.push_back(std::move(r));
  }
  return out;
}

std::string judge_zoom(Driver& D, const Doc& d, double minimum, double floor) {
  for (const auto& r : viewports(D, d)) {
    auto mxv = r.find("maximum-scale");
    std::optional<double> mx;
    if (mxv != r.end()) mx = num(mxv->second);
    if (floor != 0 && mx && *mx < floor) continue;
    if (floor == 0) {
      auto us = r.find("user-scalable");
      if (us != r.end()) {
        if (us->second == "no") return "user-scalable=no";
        auto n = num(us->second);
        if (n && *n > -1 && *n < 1) return "user-scalable=" + us->second;
      }
    }
    if (mx && *mx < minimum) return "maximum-scale=" + mxv->second;
  }
  return "";
}

}  // namespace

const std::string AUTOCOMPLETE_XP =
    "//input[@autocomplete] | //select[@autocomplete] | //textarea[@autocomplete]";

std::string cut(std::string_view s, std::size_t n) {
  std::u32string u = to_u32(s);
  if (u.size() <= n) return std::string(s);
  return from_u32(std::u32string_view(u).substr(0, n));
}

std::string refresh(Driver& D, const Doc& d, double lo, double hi) {
  static const Regex delay(R"(\s*(\d+(?:\.\d+)?))");
  auto V = D.V(d);
  for (Node m : d.root().xpath(REFRESH_XP)) {
    if (V->in_dead(m)) continue;
    auto g = delay.match(m.get("content"));
    if (!g) continue;
    auto x = num(g->group(1));
    if (x && lo < *x && *x < hi) return "meta refresh after " + g->group(1) + " seconds";
  }
  return "";
}

std::string zoom(Driver& D, const std::string& u, const Doc& d, double minimum, double floor) {
  std::string bad = judge_zoom(D, d, minimum, floor);
  if (bad.empty()) return bad;
  auto server = D.crawl().doc(u);
  if (!server || server.get() == &d || !judge_zoom(D, *server, minimum, floor).empty()) return bad;
  auto metas = server->root().xpath(VIEWPORT_XP);
  std::string has = metas.empty() ? "no viewport tag"
                                  : "content=\"" + cut(metas.front().get("content"), 80) + "\"";
  return bad + " after scripts ran (the server HTML has " + has + ")";
}

bool bad_lang(Node e) {
  std::string v = e.get("lang");
  return !trim(v).empty() && !lang_ok(v);
}

std::string dup_ids(Driver& D, const std::string&, const Doc& d) {
  auto V = D.V(d);
  std::map<std::string, int> n;
  for (Node e : d.root().xpath("//*[@id]")) {
    std::string id = e.get("id");
    if (!trim(id).empty() && !V->in_dead(e)) ++n[id];
  }
  std::vector<std::string> dups;
  for (const auto& [id, k] : n) {
    if (k > 1) dups.push_back(id);
  }
  if (dups.empty()) return "";
  return std::to_string(dups.size()) + " id values used more than once, first \"" + dups.front() +
         "\"";
}

bool spacing(Node e) {
  static const Regex decl(
      R"((letter-spacing|word-spacing|line-height)\s*:\s*([^;!]*?)\s*!\s*important)",
      Regex::IGNORECASE);
  for (const auto& m : decl.finditer(e.get("style"))) {
    std::string prop = lower(m.group(1));
    auto v = spacing_em(prop, m.group(2));
    if (v && *v < LIMIT.at(prop)) return true;
  }
  return false;
}

std::string dl(Driver& D, const std::string&, const Doc& d) {
  auto V = D.V(d);
  for (Node list : d.root().xpath("//dl")) {
    if (V->in_dead(list)) continue;
    std::vector<std::string> seq;
    for (Node ch : list.children()) {
      std::string t = ch.tag();
      if (LIST_SKIP.count(t)) continue;
      if (t == "dt" || t == "dd") {
        seq.push_back(t);
        continue;
      }
      if (t != "div") return "<dl> directly holds <" + t + ">";
      std::vector<std::string> group;
      for (Node g : ch.children()) {
        if (!LIST_SKIP.count(g.tag())) group.push_back(g.tag());
      }
      for (const auto& g : group) {
        if (g != "dt" && g != "dd") return "a <div> in a <dl> holds <" + g + ">";
      }
      if (!group.empty() && group.front() == "dd") return "a <dd> comes before its <dt>";
      seq.insert(seq.end(), group.begin(), group.end());
    }
    if (!seq.empty() && seq.front() == "dd") return "a <dd> comes before its <dt>";
  }
  return "";
}

bool loose_dt_dd(Node e) {
  Node p = e.parent();
  if (!p) return true;
  if (p.tag() == "dl") return false;
  if (p.tag() == "div") {
    Node g = p.parent();
    if (g && g.tag() == "dl") return false;
  }
  return true;
}

bool autoc(std::string_view v) {
  auto w = split_ws(lower(v));
  if (w.empty()) return true;
  if (w.size() == 1 && (SINGLE.count(w[0]) || AUTO_STATE.count(w[0]))) return true;
  std::size_t i = 0, end = w.size();
  if (w[i].rfind("section-", 0) == 0) ++i;
  if (i < end && (w[i] == "shipping" || w[i] == "billing")) ++i;
  if (end - i >= 2 && w[end - 1] == "webauthn") --end;
  if (end - i == 2) return CONTACT_TYPES.count(w[i]) && CONTACT.count(w[i + 1]);
  return end - i == 1 && AUTOFILL.count(w[i]);
}

bool auto_bad(Node e) {
  if (e.has_attr("disabled") || e.has_attr("readonly")) return false;
  if (lower(e.get("aria-disabled")) == "true" || lower(e.get("aria-readonly")) == "true") {
    return false;
  }
  if (e.tag() == "input" && NOT_AUTOFILLED.count(lower(e.get("type")))) return false;
  std::string v = e.get("autocomplete");
  if (trim(v).empty()) return false;
  return !autoc(v);
}

namespace {

// Whether the page has the place fragment f names: an id or an <a name>,
// as written or, as a browser also looks it up, percent-decoded
// ("#%28def._map%29" leads to id="(def._map)").
bool has_place(const Doc& d, const Vis& V, const std::string& f) {
  auto has = [&](const std::string& name) {
    return V.ids.count(name) || !d.root().xpath("//a[@name=$f]", {{"f", name}}).empty();
  };
  if (has(f)) return true;
  const std::string decoded = percent_decode(f);
  return decoded != f && has(decoded);
}

}  // namespace

std::string skip(Driver& D, const std::string& u, const Doc& d) {
  // "skip" or "jump" as a word of the link's text ("Skip to content"),
  // never as part of a name written there: "table-row-skip",
  // "skip_frames", "iter.skip()" are cross-references to a program's names.
  static const Regex skip_word(R"((?<![\w.:-])(skip|jump)(?![\w(-]|[.:]\w))");
  auto V = D.V(d);
  bool start = true;
  for (Node a : d.root().xpath("//a[@href]")) {
    if (V->in_dead(a)) continue;
    std::string h = trim(a.get("href"));
    bool script = lower(h).rfind("javascript:", 0) == 0;
    auto hash = h.find('#');
    bool in_page = h.rfind('#', 0) == 0 || h.rfind("/#", 0) == 0;
    if (!in_page && !script && hash != std::string::npos) {
      in_page = normalize(h.substr(0, hash), u) == u;
    }
    if (!in_page) {
      if (!script) start = false;
      continue;
    }
    std::string f = h.substr(hash + 1);
    if (f.empty() || f[0] == '/' || f[0] == '!') continue;
    if (!start && !skip_word.search(lower(name(a, *V)))) continue;
    if (has_place(d, *V, f)) continue;
    return "skip link to #" + f + ", which does not exist";
  }
  return "";
}

std::string titles_count(const std::string&, const Doc& d) {
  auto ts = d.root().xpath(TITLE);
  if (ts.empty()) return "no title element";
  if (ts.size() > 1) return std::to_string(ts.size()) + " title elements";
  // A title of white space only shows nothing in a tab or a results list:
  // it is as empty as one without text.
  return trim(text(ts.front())).empty() ? "empty title element" : "";
}

}  // namespace zelto::checks::accessibility
