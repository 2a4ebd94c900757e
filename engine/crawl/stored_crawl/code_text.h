// Program text on a page: code, pre, kbd, samp, var and tt elements, and
// the listing and signature markup of documentation generators, whose
// words are a program's names as much as those of <code>:
//  - an element one of whose class words names program text, the whole
//    word saying so: "code" or a monospace role (code, kbd, samp, var, tt)
//    as the whole word (span.code, span.kbd); a word naming a listing
//    ("sourceCode", "hljs", "prettyprint", "programlisting"), or opening
//    on a highlighter's own prefix ("hljs-keyword"); a language's name
//    after "language-"; "code" opening or ending the word beside a part
//    that makes it program text ("code-header", "code-block", Erlang's
//    "bold_code", "inline-code"); and Racket's identifier classes
//    ("RktSym", "RktValLink"). A word that merely holds such a word is a
//    shop's field, its emphasis or a page's kind ("postcode",
//    "promo-code-container", "product-highlight", "countryCode",
//    "code-of-conduct"), and "lang-en" names a language of prose: never
//    program text. A highlighter's wrapper ("highlight") holds its listing
//    in a pre. The page's holders (body, main, article, section, header,
//    footer, nav, aside, form) are left out, as a class word of theirs
//    names the site or the page's kind;
//  - an element whose class holds "sig" or a "sig-" word (Sphinx's
//    function signatures), "src" (Haddock's "(!!) :: [a] -> Int -> a"),
//    "member-signature" (Javadoc), "memname", "memproto" or a cell of a
//    declaration row ("memItemLeft", "memItemRight", "paramname",
//    "paramtype": Doxygen's member prototypes and declarations), or a cell
//    of gtk-doc's declaration and parameter rows (td.parameter_name,
//    td.function_name, td.struct_member_name…);
//  - a code fragment written as rows of div.line (Doxygen's listings and
//    examples: an element of class "fragment" whose first element is a
//    "line"), or a row of one that holds a "lineno" number;
//  - a definition's term in Texinfo's manuals (a dt in a dl of class
//    "def", or a dt whose class begins with "def": "Z = null (A)").
// What stands there is code, keyboard input, program output or a variable's
// name: never misspelt prose, never debug output the server leaked.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;  // libxml2's xmlNode

namespace zelto::checks {

// The elements whose text is program text.
inline constexpr std::array<std::string_view, 6> CODE_TAGS = {"code", "pre", "kbd",
                                                              "samp", "var", "tt"};

// True when n is such an element.
bool code_markup(const _xmlNode* n);
// True when n is such an element or stands inside one.
bool in_code_markup(const _xmlNode* n);
// True when n is program text only by a class word naming a monospace role
// (span.code, span.kbd): a manual sets its names so, and a shop its coupon
// or its order number; no other class word or element name of n says so.
bool role_class_code(const _xmlNode* n);
// True when n is a dt a generator writes a signature in: a name with its
// bracket straight after it and its arguments ("<dt><strong>copy</strong>(self,
// /)</dt>", "<dt>decode(data, errors='strict')</dt>"); a term of prose puts
// a blank before a bracket ("Green tea (sencha)"). Its words are a
// program's names, though an option list's term reads so too
// ("<dt><b>undefined</b>(+Action)</dt>"), whose value a reader of leftovers
// still judges.
bool signature_term(const _xmlNode* n);
// True when n is the term of an entry of an API reference: a dt that is
// program text or opens with it (Sphinx's dt.sig, Texinfo's definitions,
// <dt><code>os.chdir</code>(path)</dt>). Such a term heads its entry as a
// heading heads a section.
bool entry_term(const _xmlNode* n);
// What a reader of prose writes in place of a piece of program text it
// leaves out: U+FFFC, which words() never reads as a word.
inline constexpr std::string_view CODE_MARK = "\uFFFC";
// text with each CODE_MARK, and the letters written against it without a
// space ("<code>Mul</code>tipliable" read as CODE_MARK + "tipliable"),
// replaced by with: those letters belong to the program's name.
std::string unglue_code(std::string_view text, std::string_view with);

// The parts of a class word in lower case, split at "-" and "_" and before
// a capital that follows a small letter: "tsd-signature-type" gives
// {"tsd", "signature", "type"}, "sourceCode" {"source", "code"}.
std::vector<std::string> class_word_parts(std::string_view word);

// True when n stands inside an svg or math element: SVG or MathML content,
// whose title, style and script elements are not the HTML ones.
bool in_foreign_content(const _xmlNode* n);

}  // namespace zelto::checks
