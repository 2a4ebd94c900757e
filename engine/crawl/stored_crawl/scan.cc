#include "scan.h"

#include "core/tag_attributes.h"
#include "core/utf8_scan.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <unordered_set>

namespace zelto::checks {

namespace {

// The most attributes of a tag whose names are compared one by one.
constexpr std::size_t kWalkedNames = 16;
// Elements whose content the tokenizer reads as text up to their end tag.
constexpr std::array<std::string_view, 8> kRawText = {"script", "style",  "title",   "textarea",
                                                      "xmp",    "iframe", "noembed", "noframes"};
// Start tags the "in head" mode keeps in the head.
constexpr std::array<std::string_view, 10> kHeadContent = {
    "base",  "basefont", "bgsound",  "link",  "meta",
    "title", "noscript", "noframes", "style", "script"};
// Start tags "after head" moves back into the head.
constexpr std::array<std::string_view, 10> kAfterHeadToHead = {
    "base",     "basefont", "bgsound", "link",     "meta",
    "noframes", "script",   "style",   "template", "title"};
// Start tags that end SVG or MathML content, back in HTML (and font with
// a color, face or size attribute).
constexpr std::array<std::string_view, 44> kForeignBreakout = {
    "b",      "big",  "blockquote", "body",  "br",   "center", "code",    "dd",   "div",
    "dl",     "dt",   "em",         "embed", "h1",   "h2",     "h3",      "h4",   "h5",
    "h6",     "head", "hr",         "i",     "img",  "li",     "listing", "menu", "meta",
    "nobr",   "ol",   "p",          "pre",   "ruby", "s",      "small",   "span", "strong",
    "strike", "sub",  "sup",        "table", "tt",   "u",      "ul",      "var"};
// Start tags "in head noscript" keeps inside the noscript element.
constexpr std::array<std::string_view, 6> kNoscriptHead = {"basefont", "bgsound",  "link",
                                                           "meta",     "noframes", "style"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view tag) {
  return std::find(list.begin(), list.end(), tag) != list.end();
}

bool is_space(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f';
}

bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), is_space);
}

char lower(char ch) {
  return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// NUL has no place in text read from a page: it becomes U+FFFD too.
void append_utf8(std::string& out, std::uint32_t cp) {
  utf8::append(out, cp == 0 ? utf8::kReplacement : static_cast<char32_t>(cp));
}

std::string decode_refs(std::string_view v) {
  if (v.find('&') == std::string_view::npos) return std::string(v);
  static const std::array<std::pair<std::string_view, std::uint32_t>, 6> kNamed = {
      {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}}};
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '&') {
      out += v[i];
      continue;
    }
    std::size_t semi = v.find(';', i + 1);
    if (semi == std::string_view::npos || semi - i > 12) {
      out += v[i];
      continue;
    }
    std::string_view name = v.substr(i + 1, semi - i - 1);
    bool done = false;
    if (!name.empty() && name[0] == '#') {
      std::uint32_t cp = 0;
      bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
      std::string_view digits = name.substr(hex ? 2 : 1);
      bool ok = !digits.empty();
      for (char ch : digits) {
        int d = (ch >= '0' && ch <= '9')                        ? ch - '0'
                : (hex && lower(ch) >= 'a' && lower(ch) <= 'f') ? lower(ch) - 'a' + 10
                                                                : -1;
        if (d < 0 || cp > 0x10FFFF) {
          ok = false;
          break;
        }
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
      }
      if (ok) {
        append_utf8(out, cp);
        done = true;
      }
    } else {
      for (const auto& [n, cp] : kNamed) {
        if (name == n) {
          append_utf8(out, cp);
          done = true;
        }
      }
    }
    if (done) {
      i = semi;
    } else {
      out += v[i];
    }
  }
  return out;
}

struct Token {
  enum Kind { text, start, end, comment, doctype, eof, raw } kind = eof;
  std::string name;  // tag name or doctype text
  Attrs attrs;
  std::string_view chars;     // the text of a text or raw token, inside the page
  bool self_closing = false;  // a start tag ending in "/>"
};

// A tokenizer good enough to tell where tags start and end, as browsers do.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view s) : s_(s) {}

  Token next() {
    Token t;
    if (pos_ >= s_.size()) return t;
    if (!raw_end_.empty()) return raw_text();
    if (s_[pos_] != '<') return text_run();
    std::size_t i = pos_ + 1;
    if (i >= s_.size()) return text_run_all(1);
    char ch = s_[i];
    if (ch == '!') return markup_declaration();
    if (ch == '?') return bogus_comment(i);
    if (ch == '/') {
      if (i + 1 < s_.size() && is_alpha(s_[i + 1])) return tag(i + 1, true);
      if (i + 1 < s_.size() && s_[i + 1] == '>') {  // "</>" is dropped
        pos_ = i + 2;
        return next();
      }
      return bogus_comment(i);
    }
    if (is_alpha(ch)) return tag(i, false);
    return text_run_all(1);
  }

  // After a start tag of a raw text element, its content up to the end tag is text.
  void raw_until(const std::string& tag) { raw_end_ = tag; }

 private:
  static bool is_alpha(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

  Token text_run() {
    std::size_t next_lt = s_.find('<', pos_);
    if (next_lt == std::string_view::npos) next_lt = s_.size();
    Token t{Token::text, {}, {}, s_.substr(pos_, next_lt - pos_)};
    pos_ = next_lt;
    return t;
  }

  Token text_run_all(std::size_t n) {
    Token t{Token::text, {}, {}, s_.substr(pos_, n)};
    pos_ += n;
    return t;
  }

  Token raw_text() {
    std::size_t i = pos_;
    while (true) {
      std::size_t lt = s_.find("</", i);
      if (lt == std::string_view::npos) {
        Token t{Token::raw, {}, {}, s_.substr(pos_)};
        pos_ = s_.size();
        raw_end_.clear();
        return t;
      }
      std::size_t j = lt + 2;
      std::size_t k = 0;
      while (k < raw_end_.size() && j + k < s_.size() && lower(s_[j + k]) == raw_end_[k]) ++k;
      std::size_t after = j + k;
      if (k == raw_end_.size() &&
          (after >= s_.size() || is_space(s_[after]) || s_[after] == '/' || s_[after] == '>')) {
        Token t{Token::raw, {}, {}, s_.substr(pos_, lt - pos_)};
        pos_ = lt;
        raw_end_.clear();
        if (t.chars.empty()) return next();
        return t;
      }
      i = lt + 2;
    }
  }

  Token markup_declaration() {
    std::size_t i = pos_ + 2;
    if (s_.compare(i, 2, "--") == 0) {
      std::size_t endc = s_.find("-->", i + 2);
      // "<!-->" and "<!--->" end at once.
      if (s_.compare(i + 2, 1, ">") == 0) endc = i + 2 - 2;
      if (s_.compare(i + 2, 2, "->") == 0) endc = i + 1;
      pos_ = endc == std::string_view::npos ? s_.size() : endc + 3;
      return Token{Token::comment, "", {}};
    }
    std::string head;
    for (std::size_t k = 0; k < 7 && i + k < s_.size(); ++k) head += lower(s_[i + k]);
    if (head == "doctype") {
      std::size_t gt = s_.find('>', i);
      std::size_t stop = gt == std::string_view::npos ? s_.size() : gt;
      Token t{Token::doctype, std::string(s_.substr(i, stop - i)), {}};
      pos_ = gt == std::string_view::npos ? s_.size() : gt + 1;
      return t;
    }
    return bogus_comment(pos_ + 1);
  }

  Token bogus_comment(std::size_t from) {
    std::size_t gt = s_.find('>', from);
    pos_ = gt == std::string_view::npos ? s_.size() : gt + 1;
    return Token{Token::comment, "", {}};
  }

  // Whether the tag already holds an attribute of this name: a walk of its
  // few, or, once it holds more, a look-up in the set of its names, so that
  // a page of tags of hundreds of names costs what its bytes cost.
  bool on_tag(const Attrs& attrs, const std::string& name) {
    if (attrs.size() < kWalkedNames) {
      return std::any_of(attrs.begin(), attrs.end(),
                         [&](const auto& a) { return a.first == name; });
    }
    for (std::size_t k = tag_names_.size(); k < attrs.size(); ++k)
      tag_names_.insert(attrs[k].first);
    return tag_names_.contains(name);
  }

  Token tag(std::size_t i, bool end) {
    Token t;
    tag_names_.clear();
    t.kind = end ? Token::end : Token::start;
    while (i < s_.size() && !is_space(s_[i]) && s_[i] != '/' && s_[i] != '>') {
      t.name += lower(s_[i]);
      ++i;
    }
    // Attributes.
    while (i < s_.size()) {
      bool slash = false;
      while (i < s_.size() && (is_space(s_[i]) || s_[i] == '/')) {
        slash = s_[i] == '/';
        ++i;
      }
      if (i >= s_.size()) break;
      if (s_[i] == '>') {
        t.self_closing = slash && !end;
        ++i;
        pos_ = i;
        return t;
      }
      std::string name;
      // The first character of a name may be "=".
      do {
        name += lower(s_[i]);
        ++i;
      } while (i < s_.size() && !is_space(s_[i]) && s_[i] != '/' && s_[i] != '>' && s_[i] != '=');
      std::size_t j = i;
      while (j < s_.size() && is_space(s_[j])) ++j;
      std::string value;
      if (j < s_.size() && s_[j] == '=') {
        ++j;
        while (j < s_.size() && is_space(s_[j])) ++j;
        if (j < s_.size() && (s_[j] == '"' || s_[j] == '\'')) {
          char q = s_[j];
          std::size_t close = s_.find(q, j + 1);
          if (close == std::string_view::npos) close = s_.size();
          value = decode_refs(s_.substr(j + 1, close - j - 1));
          i = close + 1;
        } else {
          std::size_t k = j;
          while (k < s_.size() && !is_space(s_[k]) && s_[k] != '>') ++k;
          value = decode_refs(s_.substr(j, k - j));
          i = k;
        }
      }
      if (!end && !on_tag(t.attrs, name)) t.attrs.emplace_back(std::move(name), std::move(value));
    }
    // A tag cut off by the end of the text is dropped, as browsers do.
    pos_ = s_.size();
    return Token{Token::eof, "", {}};
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::string raw_end_;
  std::unordered_set<std::string> tag_names_;  // the names of the tag read, once it holds many
};

enum class Mode {
  initial,
  before_html,
  before_head,
  in_head,
  in_head_noscript,
  after_head,
  in_body
};

class Scanner {
 public:
  explicit Scanner(std::string_view text) : tok_(text) {}

  Scan run() {
    while (true) {
      Token t = tok_.next();
      if (t.kind == Token::eof) break;
      if (t.kind == Token::raw) continue;  // the content of the element just opened
      note_first(t);
      handle(t);
    }
    return std::move(scan_);
  }

 private:
  void note_first(const Token& t) {
    // Kept wherever they stand: the first doctype's text (a late one still
    // tells that the page meant to have one) and any <html> start tag.
    if (t.kind == Token::doctype && scan_.doctype.empty()) scan_.doctype = t.name;
    if (t.kind == Token::start && t.name == "html") scan_.seen_html = true;
    if (!scan_.first_thing.empty()) return;
    if (t.kind == Token::doctype) scan_.first_thing = "doctype";
    if (t.kind == Token::start) scan_.first_thing = t.name;
    if (t.kind == Token::text && !blank(strip_bom(t.chars))) scan_.first_thing = "text";
  }

  static std::string_view strip_bom(std::string_view s) {
    if (s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
    return s;
  }

  // Records t, whose attributes move into the event.
  void event(Token& t, std::string place) {
    // Only a noscript of the head holds elements a parser keeps apart from
    // the head: one in the body is body content like any other.
    bool in_noscript = mode_ == Mode::in_head_noscript;
    scan_.events.push_back(ScanEvent{t.name, std::move(t.attrs), std::move(place), in_noscript});
    if (t.kind == Token::start && among(kRawText, t.name)) tok_.raw_until(t.name);
    if (t.kind == Token::start && t.name == "plaintext") tok_.raw_until("\x01never");
  }

  void close_head_early(const Token& t) {
    if (t.kind == Token::text) {
      scan_.closed_by = "text";
    } else if (t.kind == Token::start) {
      scan_.closed_by = "<" + t.name + ">";
    } else {
      scan_.closed_by = "</" + t.name + ">";
    }
    if (from_noscript_) scan_.closed_by += " inside <noscript>";
    mode_ = Mode::after_head;
  }

  void handle(Token& t) {
    if (template_depth_ > 0) return in_template(t);
    switch (mode_) {
      case Mode::initial:
        if (t.kind == Token::comment || (t.kind == Token::text && blank(strip_bom(t.chars))))
          return;
        if (t.kind == Token::doctype) {
          scan_.doctype = t.name;
          mode_ = Mode::before_html;
          return;
        }
        mode_ = Mode::before_html;
        return handle(t);
      case Mode::before_html:
        if (t.kind == Token::comment || t.kind == Token::doctype) return;
        if (t.kind == Token::text && blank(t.chars)) return;
        if (t.kind == Token::start && t.name == "html") {
          scan_.seen_html = true;
          event(t, "head");
          mode_ = Mode::before_head;
          return;
        }
        if (t.kind == Token::end && !is_one_of(t.name, {"head", "body", "html", "br"})) return;
        if (t.kind == Token::text) scan_.text_before_html = true;
        mode_ = Mode::before_head;
        return handle(t);
      case Mode::before_head:
        if (t.kind == Token::comment || t.kind == Token::doctype) return;
        if (t.kind == Token::text && blank(t.chars)) return;
        if (t.kind == Token::start && t.name == "html") return event(t, "head");
        if (t.kind == Token::start && t.name == "head") {
          ++scan_.head_tags;
          event(t, "head");
          mode_ = Mode::in_head;
          return;
        }
        if (t.kind == Token::end && !is_one_of(t.name, {"head", "body", "html", "br"})) return;
        mode_ = Mode::in_head;
        return handle(t);
      case Mode::in_head:
        return in_head(t);
      case Mode::in_head_noscript:
        return in_head_noscript(t);
      case Mode::after_head:
        return after_head(t);
      case Mode::in_body:
        return in_body(t);
    }
  }

  // Template content stays inside the template wherever it stands; it
  // never ends the head.
  void in_template(Token& t) {
    if (t.kind == Token::start) {
      event(t, template_place_);
      if (t.name == "template") ++template_depth_;
    } else if (t.kind == Token::end && t.name == "template") {
      --template_depth_;
    }
  }

  void open_template(Token& t, const std::string& place) {
    event(t, place);
    template_place_ = place;
    template_depth_ = 1;
  }

  void in_head(Token& t) {
    if (t.kind == Token::comment || t.kind == Token::doctype) return;
    if (t.kind == Token::text && blank(t.chars)) return;
    if (t.kind == Token::start) {
      if (t.name == "html") return event(t, "head");
      if (t.name == "head") {
        ++scan_.head_tags;
        return event(t, "head");
      }
      if (t.name == "template") return open_template(t, "head");
      if (among(kHeadContent, t.name)) {
        event(t, "head");
        if (t.name == "noscript") mode_ = Mode::in_head_noscript;
        return;
      }
    }
    if (t.kind == Token::end) {
      if (t.name == "head") {
        mode_ = Mode::after_head;
        return;
      }
      if (!is_one_of(t.name, {"body", "html", "br"})) return;
    }
    close_head_early(t);
    handle(t);
  }

  void in_head_noscript(Token& t) {
    if (t.kind == Token::doctype || t.kind == Token::comment) return;
    if (t.kind == Token::text && blank(t.chars)) return;
    if (t.kind == Token::end && t.name == "noscript") {
      mode_ = Mode::in_head;
      return;
    }
    if (t.kind == Token::start) {
      if (t.name == "html") return event(t, "head");
      if (among(kNoscriptHead, t.name)) return event(t, "head");
      if (t.name == "head") {
        ++scan_.head_tags;
        return event(t, "head");
      }
      if (t.name == "noscript") return;
    }
    if (t.kind == Token::end && t.name != "br") return;
    // Anything else closes the noscript element, then the head; what ended
    // the head stood inside the noscript.
    mode_ = Mode::in_head;
    from_noscript_ = true;
    in_head(t);
    from_noscript_ = false;
  }

  void after_head(Token& t) {
    if (t.kind == Token::comment || t.kind == Token::doctype) return;
    if (t.kind == Token::text && blank(t.chars)) return;
    if (t.kind == Token::start) {
      if (t.name == "html") return event(t, "head");
      if (t.name == "body") {
        ++scan_.body_tags;
        scan_.seen_body = true;
        event(t, "body");
        mode_ = Mode::in_body;
        return;
      }
      if (t.name == "head") {
        ++scan_.head_tags;
        return event(t, "after-head");
      }
      if (t.name == "template") return open_template(t, "after-head");
      if (among(kAfterHeadToHead, t.name)) return event(t, "after-head");
    }
    if (t.kind == Token::end) {
      if (t.name == "head") {
        if (!scan_.closed_by.empty()) scan_.head_end_after_close = true;
        return;
      }
      if (!is_one_of(t.name, {"body", "html", "br"})) return;
    }
    mode_ = Mode::in_body;
    in_body(t);
  }

  // Inside svg or math the tree builder makes SVG and MathML elements: an
  // svg title, style or script is none of the HTML ones, and its content is
  // no raw text. Such elements leave no event; true when t was one of them.
  bool foreign(Token& t) {
    if (foreign_.empty()) {
      if (t.kind != Token::start || (t.name != "svg" && t.name != "math")) return false;
      event(t, "body");
      if (!t.self_closing) foreign_.push_back(t.name);
      return true;
    }
    if (t.kind == Token::start) {
      bool font_breaks =
          t.name == "font" && std::any_of(t.attrs.begin(), t.attrs.end(), [](const auto& a) {
            return a.first == "color" || a.first == "face" || a.first == "size";
          });
      if (among(kForeignBreakout, t.name) || font_breaks) {
        foreign_.clear();
        return false;
      }
      if (!t.self_closing) foreign_.push_back(t.name);
      return true;
    }
    if (t.kind == Token::end && (t.name == "p" || t.name == "br")) {
      foreign_.clear();
      return false;
    }
    if (t.kind == Token::end) {
      auto open = std::find(foreign_.rbegin(), foreign_.rend(), t.name);
      if (open != foreign_.rend()) foreign_.erase(std::prev(open.base()), foreign_.end());
    }
    return true;
  }

  void in_body(Token& t) {
    if (foreign(t)) return;
    if (t.kind == Token::start) {
      if (t.name == "body") {
        ++scan_.body_tags;
        scan_.seen_body = true;
      }
      if (t.name == "head") ++scan_.head_tags;
      if (t.name == "template") return open_template(t, "body");
      event(t, "body");
      return;
    }
    if (t.kind == Token::end) {
      if (t.name == "head" && !scan_.closed_by.empty()) scan_.head_end_after_close = true;
    }
  }

  static bool is_one_of(const std::string& name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  Tokenizer tok_;
  Scan scan_;
  Mode mode_ = Mode::initial;
  bool from_noscript_ = false;
  int template_depth_ = 0;
  std::string template_place_;
  std::vector<std::string> foreign_;  // the open SVG or MathML elements, outermost first
};

}  // namespace

std::optional<std::string> ScanEvent::attr(std::string_view name) const {
  for (const auto& [k, v] : attrs) {
    if (k == name) return v;
  }
  return std::nullopt;
}

std::set<std::string> Scan::landed(const ElementTest& test) const {
  std::set<std::string> places;
  for (const auto& e : events) {
    if (test(e.tag, e.attrs)) places.insert(e.place);
  }
  return places;
}

Scan scan_html(std::string_view text) {
  // A crowded tag is cut down as for the HTML parser, so the scan sees the
  // attributes the tree holds and costs no more than the page's bytes (its
  // tokenizer keeps the first of each name, comparing each with those before).
  const std::optional<std::string> bounded = bounded_attributes(text, Markup::html);
  return Scanner(bounded ? std::string_view(*bounded) : text).run();
}

}  // namespace zelto::checks
