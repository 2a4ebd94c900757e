// The main text of a page as the language checks read it.
#include <algorithm>
#include <array>
#include <string_view>

#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "language.h"

namespace zelto::checks::language {

namespace {

constexpr std::array<std::string_view, 14> BLOCKS = {"p",          "li",         "h1", "h2", "h3",
                                                     "h4",         "h5",         "h6", "td", "th",
                                                     "blockquote", "figcaption", "dd", "dt"};
// Elements that end the words before them as the body text reader parts
// its text: a line break or a rule, and a link's or a button's own words
// ("<a>window<br></a><a>garden</a>" is two words, never "windowgarden").
constexpr std::array<std::string_view, 4> WORD_ENDS = {"br", "hr", "a", "button"};
// A comment's opening mark written as a word: "# count them", "// then".
const Regex COMMENT("(?:^|\\s)(?:#|//|/\\*|<!--|--|;)(?:\\s|$)");
// A run of a listing written as code: a name joined to another by a
// slash, a dot, an underscore or "::", or a name called.
const Regex CODE_RUN(
    "[^\\s]*(?:[\\p{L}\\p{N}](?:[./_]|::)[\\p{L}\\p{N}_]|[\\p{L}\\p{N}_]\\()[^\\s]*");
// An anchor written as a name ("c.Py_buffer.suboffsets",
// "zipfile.ZipFile.open"): a dot or an underscore between two letters or
// digits. An anchor made of a heading's words ("undecodable-bytes") is
// no name, and a typo of the heading's stays questioned.
const Regex NAMED_ANCHOR("[\\p{L}\\p{N}][._][\\p{L}\\p{N}]");
// Elements that set a piece of program text inline in a sentence, as a
// name the prose borrows.
constexpr std::array<std::string_view, 11> INLINE_CODE = {
    "code", "kbd", "samp", "var", "tt", "span", "a", "em", "strong", "b", "i"};
constexpr std::array<std::string_view, 9> SKIP = {
    "nav", "header", "footer", "aside", "script", "style", "noscript", "template", "svg"};

// Program text as the language checks read it: code and signature markup,
// and a generator's signature written as a definition's term.
bool program_text(const xmlNode* n) {
  return code_markup(n) || signature_term(n);
}

bool is_space(char ch) {
  return ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r' || ch == '\f';
}

// Compared one by one: a short list of short names, most told apart by length.
template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, const xmlNode* n) {
  if (n->type != XML_ELEMENT_NODE || n->name == nullptr) return false;
  const std::string_view name(reinterpret_cast<const char*>(n->name));
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The first body element in document order.
const xmlNode* first_body(const Doc& d) {
  const xmlNode* body = nullptr;
  walk(
      d,
      [&](const xmlNode* n) {
        if (body == nullptr && element_named(n, "body")) body = n;
        return body == nullptr && n->type == XML_ELEMENT_NODE;
      },
      [](const xmlNode*) {});
  return body;
}

// A block element open in the walk: whether another block stands inside it.
struct Open {
  const xmlNode* node;
  bool skipped;
  bool holds_block = false;
};

// Appends the text below el as its text content reads it (every text and
// CDATA node in document order), leaving out code and signature markup,
// whose names are no words of the language; false when an entity
// reference stands below it, whose text only the full reading gives.
bool append_text(const xmlNode* el, std::string& out) {
  bool plain = true;
  const std::size_t from = out.size();
  bool parted = false;  // a WORD_ENDS element stands since the last text
  auto append = [&](std::string_view t) {
    if (t.empty()) return;
    if (parted && out.size() > from && !is_space(out.back()) && !is_space(t.front())) out += ' ';
    parted = false;
    out += t;
  };
  walk(
      el,
      [&](const xmlNode* n) {
        if (text_node(n)) {
          if (n->content != nullptr) append(reinterpret_cast<const char*>(n->content));
        } else if (n->type == XML_ENTITY_REF_NODE) {
          plain = false;
        }
        parted = parted || among(WORD_ENDS, n);
        if (!code_markup(n)) return n->type == XML_ELEMENT_NODE;
        append(CODE_MARK);
        return false;
      },
      [&](const xmlNode* n) { parted = parted || among(WORD_ENDS, n); });
  return plain;
}

std::string property(const xmlNode* n, const char* name) {
  xmlChar* value = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return "";
  std::string out = reinterpret_cast<const char*>(value);
  xmlFree(value);
  return out;
}

// The words of n's id and of its link's fragment where either is written
// as a name: a generator's anchor of a function, a field or a parameter.
void add_anchor_words(const xmlNode* n, std::set<std::string>& out) {
  if (n->properties == nullptr) return;
  const std::string href = element_named(n, "a") ? property(n, "href") : "";
  const std::size_t hash = href.find('#');
  for (const std::string& anchor :
       {property(n, "id"), hash == std::string::npos ? std::string() : href.substr(hash + 1)}) {
    if (anchor.empty() || !NAMED_ANCHOR.test(anchor)) continue;
    std::string word;
    for (const char ch : anchor + ".") {
      if (ch == '.' || ch == '_' || ch == '-' || ch == ':' || ch == '/' || is_space(ch)) {
        if (!word.empty()) out.insert(lower(word));
        word.clear();
      } else {
        word += ch;
      }
    }
  }
}

}  // namespace

std::string blocks(const Doc* d, std::size_t limit) {
  if (!d || !d->root()) return "";
  const xmlNode* body = first_body(*d);
  if (body == nullptr) return "";
  // The innermost blocks (no block element anywhere below them) outside
  // skipped parts and outside code: such blocks never nest, so each one's
  // end comes in document order.
  auto skips = [](const xmlNode* n) { return among(SKIP, n) || program_text(n); };
  int skipped = 0;
  for (const xmlNode* a = body->parent; a != nullptr; a = a->parent) skipped += skips(a);
  std::vector<Open> open;
  std::string out;
  std::size_t points = 0;
  walk(
      body,
      [&](const xmlNode* n) {
        if (n->type != XML_ELEMENT_NODE) return false;
        if (among(BLOCKS, n)) {
          if (!open.empty()) open.back().holds_block = true;
          open.push_back({n, skipped > 0 || program_text(n)});
        }
        skipped += skips(n);
        return true;
      },
      [&](const xmlNode* n) {
        if (n->type != XML_ELEMENT_NODE) return;
        skipped -= skips(n);
        if (open.empty() || open.back().node != n) return;
        const Open block = open.back();
        open.pop_back();
        if (block.skipped || block.holds_block || points >= limit) return;
        // The block's text is written straight after the line break that
        // would come before it, and both are taken back when it is empty.
        const std::size_t before = out.size();
        if (!out.empty()) out += '\n';
        const std::size_t from = out.size();
        if (!append_text(n, out)) {
          out.resize(from);
          out += text(Node(const_cast<xmlNode*>(n)));
        }
        if (out.size() == from) {
          out.resize(before);
          return;
        }
        // A block is one line: the line breaks of its markup's source
        // are blanks, so a line's start is a block's.
        std::replace_if(
            out.begin() + static_cast<std::ptrdiff_t>(from), out.end(),
            [](char ch) { return ch == '\n' || ch == '\r'; }, ' ');
        points += (from - before) + code_points(std::string_view(out).substr(from));
      });
  // The letters written against program text are its name's.
  return unglue_code(out, "");
}

CodeWords code_words(const Doc* d) {
  CodeWords out;
  if (!d || !d->root()) return out;
  walk(
      *d,
      [&](const xmlNode* n) {
        if (n->type != XML_ELEMENT_NODE) return false;
        add_anchor_words(n, out.site);
        if (!program_text(n)) return true;
        const std::string t = text(Node(const_cast<xmlNode*>(n)));
        // One line of code is a name the prose may borrow, a call or a
        // declaration ("setuid", "dlopen(path)", "int PyDict_Next(PyObject
        // *p, Py_ssize_t *ppos)"): all its words are names, unless a
        // comment stands in it. Written inline, the site's other pages
        // may borrow it too.
        const bool one_line = strip(t).find('\n') == std::string::npos;
        if (one_line && !COMMENT.test(t)) {
          const bool lent = among(INLINE_CODE, n);
          for (const auto& w : word_views(t)) {
            const std::string l = lower(w);
            if (lent) out.site.insert(l);
            out.page.insert(l);
          }
          return false;
        }
        // A listing's names are its runs written as code ("std/tempfiles",
        // "os.getcwd", "fd_nonblk", "createTempFile("); its comments'
        // words are prose.
        for (const auto& run : CODE_RUN.findall(t)) {
          for (const auto& w : word_views(run)) out.page.insert(lower(w));
        }
        return false;
      },
      [](const xmlNode*) {});
  return out;
}

}  // namespace zelto::checks::language
