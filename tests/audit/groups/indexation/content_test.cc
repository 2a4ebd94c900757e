// What a page should never show (a "not found" title on a 200 page, debug
// output, unfilled template code), pages past the 2 MB cut, and links to
// staging hosts.
#include <gtest/gtest.h>

#include "audit/groups/indexation/frame.h"
#include "audit/groups/indexation/tables.h"
#include "core/regex.h"
#include "core/text.h"
#include "site.h"

namespace zelto::checks::indexation {
namespace {

using testing::evidence_of;
using testing::Page;
using testing::Site;

std::string severity_of(const Final& f, const std::string& url) {
  for (const auto& x : f.findings) {
    if (x.url == url) return x.severity.value_or("");
  }
  return "";
}

struct Case {
  std::string html;
  std::string evidence;  // "" for a pass
};

// Audits one page per case and gives each case's evidence under id.
void expect_cases(const char* id, const std::vector<Case>& cases, int status = 200) {
  Site site;
  site.pages.push_back({"https://s.test/", "<p>home</p>"});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    site.pages.push_back({"https://s.test/" + std::to_string(i), cases[i].html, status});
  }
  auto got = testing::audit(testing::write_site(id, site));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(evidence_of(got.at(id), "https://s.test/" + std::to_string(i)), cases[i].evidence)
        << id << ": " << cases[i].html;
  }
}

std::string title(std::string t, std::string h1 = "") {
  return "<html><head><title>" + t + "</title></head><body><h1>" + h1 + "</h1></body></html>";
}

TEST(SoftNotFound, PhrasesInTheTitleOrH1) {
  auto phrase = [](std::string p) {
    return "phrase \"" + p + "\" in the title or H1 of a 200 page";
  };
  expect_cases(
      "IN-078",
      {
          {title("Page Not Found | Shop"), phrase("Page Not Found")},
          {title("404"), ""},
          {title("Error 404"), phrase("Error 404")},
          {title("error404"), phrase("error404")},
          {title("404 Not Found"), phrase("404 Not Found")},
          {title("Page", "not found"), phrase("Page not found")},
          {title("Page\nNot Found"), phrase("Not Found")},
          {title("Shop", "Page <b>not</b> found"), ""},
          {title("Shop", "This tea is no longer available"), phrase("no longer available")},
          {title("It doesn\xe2\x80\x99t exist"), phrase("doesn\xe2\x80\x99t exist")},
          {title("Not foundational"), phrase("Not found")},
          {"<html><head><title>Tea</title></head><body><h2>page not found</h2>"
           "<p>page not found</p></body></html>",
           ""},
      });
  // A real 404 saying so is no soft 404.
  expect_cases("IN-083", {{title("Page Not Found"), ""}}, 404);
}

TEST(DebugOutput, OnlyWhereAReaderSeesIt) {
  const std::string php =
      "Fatal error: Uncaught Error: Call to undefined function f() in "
      "/var/www/shop/product.php on line 12";
  auto found = [](std::string m) { return "server error or debug output: " + m; };
  expect_cases(
      "IN-118",
      {
          {"<body><div>" + php + "</div></body>", found(php)},
          {"<body><pre>" + php + "</pre></body>", ""},
          {"<body><script>//" + php + "</script></body>", ""},
          {"<body><div>Warning: something broke</div></body>", ""},
          {"<body><p>You have an error in your SQL syntax</p></body>", ""},
          {"<body><div>You have an error in your SQL syntax near x</div></body>",
           found("You have an error in your SQL syntax")},
          {"<body><div>Traceback (most recent call last):\n  File \"app.py\"</div></body>",
           found("Traceback (most recent call last): File \"")},
          {"<body><div>Notice: " + std::string(200, 'x') + " in /a.php on line 3</div></body>",
           found("Notice: " + std::string(112, 'x'))},
      });
}

TEST(TemplateCode, TokensAndLeftoverValues) {
  auto shown = [](std::string s) { return "shown on the page: " + s; };
  expect_cases(
      "IN-121",
      {
          {"<body><span>{{ product.name }}</span></body>", shown("{{ product.name }}")},
          {"<body ng-app=shop><span>{{ product.name }}</span></body>",
           "template code in the server HTML, filled in by the browser: {{ product.name }}"},
          {"<body ng-app=shop><p>{% if stock %}x{% endif %}</p></body>", shown("{% if stock %}")},
          {"<body><code>{{ x }}</code><script>var a='${b}'</script></body>", ""},
          {"<body><table><tr><td>Price</td><td>undefined</td></tr></table></body>",
           shown("<td>undefined</td>")},
          // A value the page's sentences talk about, named again where it
          // stands alone: a conversion table's JSON null, in either column;
          // an index entry linking to where the value is described.
          {"<body><p>It could not be a JSON null, boolean or number.</p><table><tr><td><p>"
           "null</p></td><td><p>None</p></td></tr><tr><td><p>None</p></td><td><p>null</p></td>"
           "</tr></table><ul><li><a href=library/functions.html#index-2>NaN</a></li></ul></body>",
           ""},
          // A word inside a sentence is prose (Javadoc's "returns <b>null</b>
          // when"); a leftover stands alone in its element or as a whole
          // cell, in a link's text or a row's first cell too.
          {"<body><p>Returns <b>null</b> when the key is absent.</p><dl><dt>Returns:</dt><dd>"
           "the value, or <code>null</code></dd></dl></body>",
           ""},
          {"<body><ul><li><a href=/p/undefined>undefined</a></li></ul></body>",
           shown("<a>undefined</a>")},
          {"<body><ul><li><a>undefined</a></li></ul></body>", shown("<a>undefined</a>")},
          {"<body><table><tr><td>undefined</td><td>12.50</td></tr></table></body>",
           shown("<td>undefined</td>")},
          // A first cell the row's other cells describe names the row's
          // subject: Python's codec called "undefined".
          {"<body><table><tr><td><p>undefined</p></td><td></td><td><p>Raise an exception for "
           "all conversions.</p></td></tr></table></body>",
           ""},
          // Texinfo's definitions and a table of template variables in
          // <tt> are program text.
          {"<body><dl class=def><dt id=index-null><span class=category>: </span><span><em>"
           "<var>Z</var> =</em> <strong>null</strong> <em>(<var>A</var>)</em></span></dt><dd>"
           "<p>Return a basis.</p></dd></dl><table><tr><td><tt>{{ base_url }}</tt></td><td>The "
           "site's address.</td></tr></table></body>",
           ""},
          {"<body><span>  null </span></body>", shown("<span>null</span>")},
          // A template's slot inside a sentence left holding a value the
          // template never filled in, beside the writer's own word set in
          // emphasis; a slot's value is no sentence talking about it.
          {"<body><p>Price: <span class=\"price\">null</span></p></body>",
           shown("<span>null</span>")},
          {"<body><p>Hello, <span class=\"user-name\">undefined</span>! Your order has "
           "shipped.</p></body>",
           shown("<span>undefined</span>")},
          {"<body><p>Your total is <b class=total>NaN</b> today.</p></body>", shown("<b>NaN</b>")},
          {"<body><p>The call returns <em>undefined</em> here.</p></body>", ""},
          // A value ending a sentence of a page that writes no program
          // text fills a template's slot; documentation naming the value
          // in the same place writes program text beside it.
          {"<body><p>Your order number is <b>null</b>. We will mail you soon.</p></body>",
           shown("<b>null</b>")},
          {"<body><p>Call <code>get()</code> first: the default is <b>null</b>.</p></body>", ""},
          // An option list's term documents the value its description
          // explains; a value standing for the description, or a term
          // nothing describes, is a leftover.
          {"<body><dl><dt><b>undefined</b></dt><dd>The property has not been given a value "
           "yet.</dd></dl></body>",
           ""},
          {"<body><dl><dt>Order number</dt><dd><b>undefined</b></dd></dl></body>",
           shown("<b>undefined</b>")},
          {"<body><dl><dt><b>undefined</b></dt><dd></dd></dl></body>", shown("<b>undefined</b>")},
          // A shop's row prices what its first cell names: a product's
          // name left unfilled, however many words the row's other cells
          // have.
          {"<body><table><tr><td>undefined</td><td>In stock, ships in two days</td>"
           "<td>$19.99</td></tr></table></body>",
           shown("<td>undefined</td>")},
          {"<body><table><tr><td>null</td><td>Sold by the tin, ships in a week</td>"
           "<td>12,50 \u20ac</td></tr></table></body>",
           shown("<td>null</td>")},
          // A table of a template's variables documents them: the variable
          // as a row's first cell, described by the row's other cells; the
          // same token where a product's price should stand is a leftover.
          {"<body><table><tr><th>Variable</th><th>Meaning</th></tr><tr><td>{{ base_url "
           "}}/img/favicon.ico</td><td>The address of the site's icon.</td></tr></table></body>",
           ""},
          {"<body><table><tr><td>Green tea</td><td>{{ price }}</td></tr></table></body>",
           shown("{{ price }}")},
          {"<body><table><tr><th>Variable</th><th>Meaning</th></tr><tr><td>{{ base_url }}</td>"
           "<td>The site's address.</td></tr></table><p>Welcome {{ user }}</p></body>",
           shown("{{ user }}")},
          // The token in a table's second column, on a page that teaches
          // the template's code or under a heading naming it, documents
          // it too; a shop's row is no documentation, however many words
          // its other cells have.
          {"<body><p>Write <code>{{ base_url }}</code> before each address.</p><table><tr><td>"
           "Site icon</td><td>{{ base_url }}/img/favicon.ico</td></tr></table></body>",
           ""},
          {"<body><table><tr><th>File</th><th>Template</th></tr><tr><td>Site icon</td><td>"
           "{{ base_url }}/img/favicon.ico</td></tr></table></body>",
           ""},
          {"<body><table><tr><td>Site icon</td><td>{{ base_url }}/img/favicon.ico</td></tr>"
           "</table></body>",
           shown("{{ base_url }}")},
          {"<body><table><tr><td>{{ product.name }}</td><td>In stock, ships in two days</td>"
           "<td>$19.99</td></tr></table></body>",
           shown("{{ product.name }}")},
          // A shop's fields whose class merely holds "code" are no program
          // text; a language's value in its documentation's link is.
          {"<body><p>Deliver to <span class=\"postcode\">undefined</span></p></body>",
           shown("<span>undefined</span>")},
          {"<body><p>Your code: <span class=\"promo-code\">{{ coupon_code }}</span></p></body>",
           shown("{{ coupon_code }}")},
          // A shop's emphasis, a field inside a longer word and a language
          // of prose hide no leftover; a highlighter's own class word
          // whole, or a language's after "language-", is program text.
          {"<body><p>Today <span class=highlight>{{ discount_percent }}% off</span></p></body>",
           shown("{{ discount_percent }}")},
          {"<body><p>Today <span class=hljs>{{ discount_percent }}% off</span></p></body>", ""},
          {"<body><div class=promo-code-container><p>{{ discount_percent }} off</p></div></body>",
           shown("{{ discount_percent }}")},
          {"<body><div class=code-block><p>{{ discount_percent }} off</p></div></body>", ""},
          {"<body><p class=product-highlight>Save {{ discount_percent }}</p></body>",
           shown("{{ discount_percent }}")},
          {"<body><p class=lang-en>Save {{ discount_percent }}</p></body>",
           shown("{{ discount_percent }}")},
          {"<body><p class=language-django>Save {{ discount_percent }}</p></body>", ""},
          {"<body><p>See also:</p><p><span class=RktSym><a class=RktValLink href=\"../local-"
           "redirect/index.html?doc=reference&amp;rel=pairs.html%23null\">null</a></span></p>"
           "</body>",
           ""},
          // Emphasis set apart by marks stands in a template's slot: a
          // word written against it makes it the writer's.
          {"<body><p>Welcome back, <strong>undefined</strong>! Your basket is waiting.</p>"
           "</body>",
           shown("<strong>undefined</strong>")},
          {"<body><p>Price: <b>null</b></p></body>", shown("<b>null</b>")},
          {"<body><p><strong>undefined</strong> is not a function, the console says.</p>"
           "</body>",
           ""},
          // Documentation naming the value: as a sentence writes it, not
          // as a program prints it.
          {"<body><p>NULL</p><p>The <em>Null</em> object.</p></body>", ""},
          // A "${name}" is a leftover only as an element's whole text.
          {"<body><p>Call add_definitions(${PNG_DEFINITIONS}) first.</p></body>", ""},
          {"<body><p>Total: <span>${price}</span></p></body>", shown("${price}")},
          {"<body><p>Total: {{ price }} today</p></body>", shown("{{ price }}")},
          {"<html><head><title>undefined</title></head><body>x</body></html>",
           shown("<title>undefined</title>")},
          {"<body><p>FIXME later</p><p>null<b>x</b></p><code>undefined</code></body>", ""},
          {"<body><p>%%TITLE%%</p></body>", shown("%%TITLE%%")},
          {"<body><p>%%ti%% %%AB%%</p></body>", ""},
          {"<body><p>{{ f(x) }} {{ a+b }}</p></body>", ""},
          {"<body><p>[object Object]</p></body>", shown("[object Object]")},
      });
  Site site;
  site.pages = {{"https://s.test/", "<body ng-app=shop><span>{{ x }}</span></body>"}};
  auto got = testing::audit(testing::write_site("template-review", site));
  EXPECT_EQ(severity_of(got.at("IN-121"), "https://s.test/"), "review");
}

// Values a shop's template left in its sentences, each beside the same
// value as a manual's writer sets it.
TEST(TemplateCode, ShopsSlotsAndManualsWords) {
  auto shown = [](std::string s) { return "shown on the page: " + s; };
  expect_cases(
      "IN-121",
      {
          // An option list's term opening with the value and going on with
          // its argument names its entry as a whole term does.
          {"<body><dl><dt><strong>undefined</strong>(<var>+Action</var>)</dt><dd>Define how to "
           "handle settings that are not defined.</dd></dl></body>",
           ""},
          {"<body><dl><dt><b>null</b> <var>x</var></dt><dd>Sets the value to nothing at "
           "all.</dd></dl></body>",
           ""},
          {"<body><dl><dt><strong>undefined</strong>(<var>+Action</var>)</dt><dd></dd></dl>"
           "</body>",
           shown("<strong>undefined</strong>")},
          // A printed object quoted in a clause of a program's manual is the
          // writer's word; in a shop's greeting, or set apart by marks, it
          // fills a slot.
          {"<body><p>Call <code>String(obj)</code> to see why.</p><p>Printing a plain object "
           "gives <i>[object Object]</i> in the console.</p></body>",
           ""},
          {"<body><pre>console.log(String({}))</pre><p>Printing a plain object gives [object "
           "Object] in the console.</p></body>",
           ""},
          {"<body><p>Hello <i>[object Object]</i>, your parcel is on its way.</p></body>",
           shown("[object Object]")},
          {"<body><p>Hello [object Object], welcome back.</p></body>", shown("[object Object]")},
          {"<body><code>x</code><p>Name: [object Object]</p></body>", shown("[object Object]")},
          // A value only a program prints, inside a shop's sentence, fills a
          // slot; a manual's writes it as a word.
          {"<body><p>Rated <b>NaN</b> out of 5 by twelve customers.</p></body>",
           shown("<b>NaN</b>")},
          {"<body><p>Compare with <code>isNaN(x)</code>: <b>NaN</b> is not equal to itself.</p>"
           "</body>",
           ""},
          // A value ending a sentence is read by its own run of text: a
          // coupon in code elsewhere on a shop's page makes no manual of it.
          {"<body><p>Use <code>TEA10</code> at checkout.</p><p>Your order number is <b>null</b>."
           "</p></body>",
           shown("<b>null</b>")},
          // Nor does one in the sentence's own paragraph: a coupon is no
          // program's text.
          {"<body><p>Use <code>TEA10</code> at checkout: the default is <b>null</b>.</p></body>",
           shown("<b>null</b>")},
          // A monospace role written as a class is a shop's field unless the
          // page's program text teaches the template too.
          {"<body><p>Your coupon: <span class=\"code\">{{ coupon_code }}</span></p></body>",
           shown("{{ coupon_code }}")},
          {"<body><p>Write <span class=\"code\">{{ base_url }}</span> before each address, as "
           "<code>{{ base_url }}/img/</code> does.</p></body>",
           ""},
          {"<body><p>Your coupon: <code>{{ coupon_code }}</code></p></body>", ""},
      });
}

// A documentation site's type signatures, inline code and prose, each
// beside a shop's leftover of the same shape.
TEST(TemplateCode, DocumentationBesideShops) {
  auto shown = [](std::string s) { return "shown on the page: " + s; };
  const std::string signature =
      "<div class=\"tsd-signature\"><span class=\"tsd-kind-call-signature\">find</span><span "
      "class=\"tsd-signature-symbol\">(</span>key<span class=\"tsd-signature-symbol\">: "
      "</span><span class=\"tsd-signature-type\">string</span><span "
      "class=\"tsd-signature-symbol\">)</span><span class=\"tsd-signature-symbol\">: "
      "</span><span class=\"tsd-signature-type\">string</span> <span "
      "class=\"tsd-signature-symbol\">|</span> <span class=\"tsd-signature-type\">null</span> "
      "<span class=\"tsd-signature-symbol\">|</span> <span "
      "class=\"tsd-signature-type\">undefined</span></div>";
  // Release notes of a generator that writes every piece of inline code as
  // <span class="code">.
  const std::string release_notes =
      "<p>The pattern <span class=\"code\">when {{X}}, -X</span> now matches, as <span "
      "class=\"code\">foldr</span> and <span class=\"code\">Data.List.sortOn</span> "
      "do.</p>";
  const std::string doc_sentences =
      "<pre>memcpy(a, b, n);</pre><p>If the two buffers overlap, the behaviour is "
      "<em>undefined</em>.</p><p>When no key matches, the lookup returns <b>null</b>.</p><p>"
      "Dividing zero by zero gives <b>NaN</b>.</p><p>Test it with <code>isnan(x)</code>.</p>";
  const std::string coupon = "<p>Use <code>TEA10</code> at checkout.</p>";
  expect_cases(
      "IN-121",
      {
          // A value in a type expression is program text; a shop's
          // sentence ending in it is a leftover.
          {"<body>" + signature + "<p>Finds the entry of a key.</p></body>", ""},
          {"<body><div class=\"tsd-signature\">Returns <span "
           "class=\"tsd-signature-type\">Promise&lt;</span><span>undefined</span>&gt;</div>"
           "</body>",
           ""},
          {"<body><ul class=\"tsd-parameter-list\"><li><h5>key: <span "
           "class=\"tsd-signature-type\">undefined</span></h5></li></ul><table><tr><td "
           "class=\"type\"><span class=\"param-type\">string</span> | <span "
           "class=\"param-type\">null</span></td></tr></table></body>",
           ""},
          {"<body><p>Your basket total is <b>undefined</b>.</p></body>", shown("<b>undefined</b>")},
          {"<body><p>Type: <span class=\"product-type\">undefined</span></p></body>",
           shown("<span>undefined</span>")},
          {"<body><div class=\"product-type\"><span>undefined</span></div></body>",
           shown("<span>undefined</span>")},
          // A generator's inline code written as span.code; a shop's
          // coupon field, beside a coupon the shop writes the same way.
          {"<body>" + release_notes + "</body>", ""},
          {"<body><p>Your coupon: <span class=\"code\">{{ coupon_code }}</span>, or use <span "
           "class=\"code\">TEA10</span> or <span class=\"code\">SPRING-20</span>.</p></body>",
           shown("{{ coupon_code }}")},
          // A manual's sentences ending in a value, a code block on the
          // page; a shop's, a coupon in <code> beside it.
          {"<body>" + doc_sentences + "</body>", ""},
          {"<body>" + coupon + "<p>Your order number is <b>null</b>.</p></body>",
           shown("<b>null</b>")},
          {"<body><p>Use <code>FREESHIP</code> or <code>TEA10</code> at checkout.</p><p>Your "
           "order number is <b>null</b>.</p></body>",
           shown("<b>null</b>")},
          {"<body><p>It fails with <code>EINVAL</code>, <code>ENOENT</code> or <code>EPERM"
           "</code>.</p><p>When no key matches, the lookup returns <b>null</b>.</p></body>",
           ""},
          // A coupon in <code> makes no manual of a shop's page: a printed
          // object and a NaN inside its sentences are leftovers.
          {"<body>" + coupon + "<p>Hello [object Object], your parcel is on its way.</p></body>",
           shown("[object Object]")},
          {"<body>" + coupon + "<p>Rated <b>NaN</b> out of 5 by twelve customers.</p></body>",
           shown("<b>NaN</b>")},
          {"<body><p>Your gift: <span>[object HTMLDivElement]</span></p></body>",
           shown("[object HTMLDivElement]")},
          {"<body><p>Dear [object HTMLDivElement], welcome.</p></body>",
           shown("[object HTMLDivElement]")},
          // A manual quoting what a program prints, in curly quotes.
          {"<body><pre>String({})</pre><p>Printing a plain object gives \u201c[object "
           "Object]\u201d.</p><p>The console shows \u201c<i>[object Object]</i>\u201d.</p></body>",
           ""},
      });
}

// A reference generator's type expressions, a manual's constants and a
// language reference's terms, each beside a shop's leftover of the same
// shape.
TEST(TemplateCode, TypeExpressionsConstantsAndTermsBesideShops) {
  auto shown = [](std::string s) { return "shown on the page: " + s; };
  auto type = [](std::string t) { return "<span class=\"tsd-signature-type\">" + t + "</span>"; };
  auto symbol = [](std::string t) {
    return "<span class=\"tsd-signature-symbol\">" + t + "</span>";
  };
  auto keyword = [](std::string t) {
    return "<span class=\"tsd-signature-keyword\">" + t + "</span>";
  };
  // T extends R["_schema"] ? undefined extends R["_output"] ? … : never
  const std::string conditional = "<div class=\"tsd-signature\">T " + keyword("extends") +
                                  " R[\"_schema\"] " + symbol("?") + " " + type("undefined") + " " +
                                  keyword("extends") + " R[\"_output\"] " + symbol("?") + " R " +
                                  symbol(":") + " " + type("never") + "</div>";
  // Args extends undefined | Shape = undefined
  const std::string type_default = "<ul class=\"tsd-type-parameter-list\"><li><span>Args " +
                                   keyword("extends") + " " + type("undefined") + " " +
                                   symbol("|") + " Shape " + symbol("=") + " " + type("undefined") +
                                   "</span></li></ul>";
  const std::string returns =
      "<h4 class=\"tsd-returns-title\">Returns " + type("undefined") + "</h4>";
  const std::string basket = "<p>Fresh loaves, $4.50 each.</p>";
  const std::string coupons =
      "<p>Use <code>TEA10</code> or <code>SPRING-20</code> or <code>FREESHIP</code> at "
      "checkout.</p>";
  expect_cases(
      "IN-121",
      {
          // Inside a signature's block every value is program text.
          {"<body>" + conditional + "<p>The parsed value.</p></body>", ""},
          {"<body>" + type_default + "<p>The arguments.</p></body>", ""},
          {"<body>" + returns + "<p>Nothing.</p></body>", ""},
          {"<body><p>Your basket total is <b>undefined</b>.</p></body>", shown("<b>undefined</b>")},
          // Two constants in code make a manual, not a shop: its sentence
          // ending in a value is its writer's.
          {"<body><p>The daemon stops on <code>SIGTERM</code> and on <code>SIGKILL</code>.</p>"
           "<p>What it does with a third signal is <em>undefined</em>.</p></body>",
           ""},
          // A shop's leftovers: a value after a field's name, in a block
          // whose class holds a shop's word beside "signature", ending a
          // sentence beside the coupon, and beside three coupons.
          {"<body>" + basket + "<p>Bread type: <span class=\"type\">undefined</span></p></body>",
           shown("<span>undefined</span>")},
          {"<body>" + basket +
               "<div class=\"signature-bakes\"><p>Our signature bakes.</p><p>Sourdough boule: "
               "<b>NaN</b></p></div></body>",
           shown("<b>NaN</b>")},
          {"<body><p>Use <code>TEA10</code> in your basket; your order number is <b>null</b>.</p>"
           "</body>",
           shown("<b>null</b>")},
          {"<body>" + coupons + "<p>Your order number is <b>null</b>.</p></body>",
           shown("<b>null</b>")},
          // A shop known by its product markup alone.
          {"<body itemscope itemtype=\"https://schema.org/Product\"><p>Use <code>TEA10</code> "
           "and <code>TEA20</code>.</p><p>Your gift is <b>undefined</b>.</p></body>",
           shown("<b>undefined</b>")},
          // A language reference's term in a table's cell; a shop's token
          // in its cell.
          {"<body><table><tr><th>Match pattern</th><th>Matches</th></tr><tr><td>"
           "[{{a}}]</td><td>A list of one tuple holding a tuple</td></tr></table></body>",
           ""},
          {"<body><table><tr><td>{{ product.name }}</td><td>In stock, ships in two days</td></tr>"
           "</table></body>",
           shown("{{ product.name }}")},
      });
}

// A reference's index of members named after a value, its signatures set
// in blocks of a layout's class, and a manual showing one sign of a shop,
// each beside a shop's leftover of the same shape: a shop is told by two
// signs.
TEST(TemplateCode, ReferencesIndexesLayoutsAndShopsToldByTwoSigns) {
  auto shown = [](std::string s) { return "shown on the page: " + s; };
  const std::string constants =
      "<p>The daemon stops on <code>SIGTERM</code> and on <code>SIGKILL</code>.</p><p>What it "
      "does with a third signal is <em>undefined</em>.</p>";
  expect_cases(
      "IN-121",
      {
          // A module's index lists members named null, each linking to its
          // page; a shop's route built on the leftover is no member's page.
          {"<body><ul class=\"tsd-index-list\"><li><a href=\"../functions/null.html\" "
           "class=\"tsd-index-link\"><span>null</span></a></li><li><a "
           "href=\"../variables/mod.null.html\" class=\"tsd-index-link\"><span>null</span></a>"
           "</li></ul></body>",
           ""},
          {"<body><ul><li><a href=\"/tea/null\"><span>null</span></a></li></ul></body>",
           shown("<span>null</span>")},
          // A signature's block whose class also names a part of the layout.
          {"<body><div class=\"signature-wrapper\"><span>find</span>(key): string | "
           "<span>null</span></div><p>Finds the entry of a key.</p></body>",
           ""},
          {"<body><div class=\"member-signature-content\"><span>get</span>(): "
           "<span>undefined</span></div><p>Gets it.</p></body>",
           ""},
          // A manual showing one price, or the word basket, beside its
          // constants: its sentence ending in a value is its writer's.
          {"<body><p>A licence costs $40 a year.</p>" + constants + "</body>", ""},
          {"<body><p>The queue keeps a basket of pending signals.</p>" + constants + "</body>", ""},
          // Two signs: a shop's sentence ending in a value is a leftover, as
          // is a figure its template left in code; a shop pricing in francs.
          {"<body><p>A tin costs $40, or $70 for two.</p>" + constants + "</body>",
           shown("<em>undefined</em>")},
          {"<body><p>Loose sencha, <code>{{ price }}</code> a tin.</p><p>Matcha, $18.00 a tin. "
           "Add to basket.</p></body>",
           shown("{{ price }}")},
          {"<body><p>Loose sencha, <code>{{ price }}</code> a tin.</p><p>Write the price as "
           "<code>{{ price }}</code> in your theme.</p></body>",
           ""},
          {"<body><p>Sencha CHF 6.50, matcha CHF 18.00.</p><p>Your order number is "
           "<b>null</b>.</p><p>It stops on <code>SIGTERM</code>.</p></body>",
           shown("<b>null</b>")},
      });
}

// A reference's line of a name re-exported under another, a docstring's
// part headed TODO, a constant named TODO and a manual's chapter on a cart,
// each beside a shop's leftover of the same shape.
TEST(TemplateCode, ReExportsSectionsConstantsAndShopsLinks) {
  auto shown = [](std::string s) { return "shown on the page: " + s; };
  const std::string manual = "<p>Read it with <code>parse(text)</code>.</p>";
  const std::string shop = "<p>Loose sencha, $12.00 a tin. Add to basket.</p>";
  expect_cases(
      "IN-121",
      {
          // The re-exported name and the member's page it links to.
          {"<body><h2>Re-exports</h2><ul><li><span>null</span><span> \u2192 </span><a "
           "href=\"../variables/mod.null.html\">null</a></li></ul></body>",
           ""},
          {"<body><ul><li><span>null</span><span> \u2192 </span><a href=\"/tea/\">tea</a></li>"
           "</ul></body>",
           shown("<span>null</span>")},
          // A docstring's part headed TODO on a page documenting a program;
          // a shop's heading left unfilled.
          {"<body>" + manual +
               "<h3>TODO</h3><p>Read the rest of the stream lazily when it is large.</p></body>",
           ""},
          {"<body>" + shop + "<h3>TODO</h3><p>Picked by hand in the first weeks of May.</p></body>",
           shown("<h3>TODO</h3>")},
          // A constant named TODO, at its anchor.
          {"<body>" + manual +
               "<ul><li id=\"mod.TODO\"><span>TODO</span>: str</li><li id=\"todo-2\"><b>x</b>"
               "</li></ul></body>",
           ""},
          {"<body>" + manual +
               "<table><tr id=\"TODO\"><td>TODO</td><td>'todo'</td></tr></table>"
               "</body>",
           ""},
          {"<body>" + shop + "<ul><li id=\"lead\"><span>TODO</span>: ships</li></ul></body>",
           shown("<span>TODO</span>")},
          // A constant marked by the empty anchors an older generator writes
          // before its header; a shop's leftover after an anchor of another
          // name, and after a link.
          {"<body>" + manual +
               "<div><a name=\"mod.Tree.TODO\"></a> <a name=\"TODO\"></a><div><span>TODO</span>: "
               "<code>str</code> = <a href=\"#TODO\">\u00b6</a></div></div></body>",
           ""},
          {"<body>" + shop +
               "<div><a name=\"lead\"></a><div><span>TODO</span>: ships</div></div></body>",
           shown("<span>TODO</span>")},
          {"<body>" + shop +
               "<div><a name=\"TODO\" href=\"/tea/\">Tea</a><div><span>TODO</span>: ships</div>"
               "</div></body>",
           shown("<span>TODO</span>")},
          // A manual's chapter on a cart is no shop's basket; the site's own
          // basket is.
          {"<body><p>See <a href=\"/docs/cart/\">the cart chapter</a>.</p><p>The daemon stops on "
           "<code>SIGTERM</code>.</p><p>What it does with a third signal is "
           "<em>undefined</em>.</p></body>",
           ""},
          {"<body><p>See <a href=\"/cart/\">your cart</a>.</p><p>Use <code>TEA10</code>.</p><p>"
           "Your gift is <em>undefined</em>.</p></body>",
           shown("<em>undefined</em>")},
          // A shop's link to a product page built on the leftover; a
          // reference's link to the member's page.
          {"<body>" + shop +
               "<ul><li><a href=\"/products/undefined.html\">undefined</a></li></ul></body>",
           shown("<a>undefined</a>")},
          {"<body>" + manual +
               "<ul><li><a href=\"/api/undefined.html\">undefined</a></li></ul></body>",
           ""},
      });
}

TEST(PastTheCut, WhatLiesBeyondTwoMegabytes) {
  constexpr std::size_t cut = 2097152;
  auto page = [&](std::string tail, std::string head_end = "") {
    std::string head = "<html><body><p>";
    head += std::string(cut - head.size() - head_end.size(), 'x') + head_end;
    return head + tail;
  };
  const std::string text201(201, 'y');
  Site site;
  site.pages = {
      {"https://s.test/", "<p>home</p>"},
      {"https://s.test/exact", page("")},
      {"https://s.test/all", page("<a href=/x>x</a><link rel='canonical' href=/c>"
                                  "<script type=application/ld+json>{}</script>" +
                                  std::string(1234, 'z'))},
      {"https://s.test/closing", page("</p>  <!-- bye --> </body></html>")},
      {"https://s.test/comment", page("still a comment <a href=/x> --> " + text201, "<!--")},
      {"https://s.test/script", page("<a href=/x></SCRIPT >" + std::string(200, 'z'), "<script>")},
      {"https://s.test/text201", page(text201)},
      {"https://s.test/site.css", "", 200, {}, "", "text/css; charset=utf-8", 2097153},
      {"https://s.test/app.js", "", 200, {}, "", "application/javascript", 2097152},
      {"https://s.test/caps.css", "", 200, {}, "", "TEXT/CSS", 3000000},
  };
  auto got = testing::audit(testing::write_site("past-cut", site));
  const Final& f = got.at("IN-038");
  EXPECT_EQ(evidence_of(f, "https://s.test/exact"), "");
  auto size = [&](const std::string& u) {
    for (const auto& p : site.pages) {
      if (p.url == u) {
        std::string n = std::to_string(p.html.size());
        return n.substr(0, 1) + "," + n.substr(1, 3) + "," + n.substr(4);
      }
    }
    return std::string();
  };
  // The anchor's "x" and the 1,234 characters after the script, a blank between.
  EXPECT_EQ(evidence_of(f, "https://s.test/all"),
            "HTML " + size("https://s.test/all") +
                " bytes, past the first 2MB: links, the canonical, structured data, "
                "1,236 characters of text");
  EXPECT_EQ(evidence_of(f, "https://s.test/closing"), "");
  EXPECT_EQ(evidence_of(f, "https://s.test/comment"),
            "HTML " + size("https://s.test/comment") +
                " bytes, past the first 2MB: 201 characters of text");
  EXPECT_EQ(evidence_of(f, "https://s.test/script"), "");
  EXPECT_EQ(evidence_of(f, "https://s.test/text201"),
            "HTML " + size("https://s.test/text201") +
                " bytes, past the first 2MB: 201 characters of text");
  EXPECT_EQ(f.not_checkable, 0);
  EXPECT_EQ(f.judged, 7);
  EXPECT_EQ(f.needs, "responses + raw HTML");
  const Final& res = got.at("IN-089");
  EXPECT_EQ(testing::urls(res), (std::vector<std::string>{"https://s.test/site.css"}));
  EXPECT_EQ(evidence_of(res, "https://s.test/site.css"), "text/css; charset=utf-8 2,097,153 bytes");
  EXPECT_EQ(res.judged, 2);
}

// What lies past the cut, judged by copying the tail through each
// pattern's substitution in turn: the plain definition the in-place reading
// must keep to.
std::string beyond_cut_by_copies(std::string_view body) {
  constexpr std::size_t cut = 2097152;
  if (body.size() <= cut) return "";
  std::string head = repair_utf8(body.substr(0, cut));
  std::string tail = repair_utf8(body.substr(cut));
  auto last = [](std::string_view s, std::string_view what) -> long {
    auto at = s.rfind(what);
    return at == std::string_view::npos ? -1 : static_cast<long>(at);
  };
  if (last(head, "<!--") > last(head, "-->")) {
    auto end = tail.find("-->");
    tail = end == std::string::npos ? "" : tail.substr(end + 3);
  }
  std::string lowered = ascii_lower(head);
  for (std::string name : {"script", "style"}) {
    if (last(lowered, "<" + name) > last(lowered, "</" + name)) {
      auto m = Regex("</" + name + R"(\s*>)", Regex::IGNORECASE).search(tail);
      tail = m ? tail.substr(m->end()) : "";
    }
  }
  tail = Regex(R"(<!--.*?(-->|$))", Regex::DOTALL).sub(" ", tail);
  std::vector<std::string> found;
  if (Regex(R"(<a\b[^>]*\bhref)", Regex::IGNORECASE).test(tail)) found.push_back("links");
  if (Regex(R"(<link\b[^>]*rel=["']?canonical)", Regex::IGNORECASE).test(tail))
    found.push_back("the canonical");
  if (Regex(R"(application/ld\+json)", Regex::IGNORECASE).test(tail))
    found.push_back("structured data");
  tail = Regex(R"(<(script|style)\b.*?(</\1\s*>|$))", Regex::IGNORECASE | Regex::DOTALL)
             .sub(" ", tail);
  tail = Regex(R"(<[^>]*>)").sub(" ", tail);
  std::size_t n = code_points(collapse_whitespace(tail));
  if (n > 200) {
    std::string digits = std::to_string(n), grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (i && (digits.size() - i) % 3 == 0) grouped += ',';
      grouped += digits[i];
    }
    found.push_back(grouped + " characters of text");
  }
  if (found.empty()) return "";
  std::string out = "past the first 2MB: ";
  for (std::size_t i = 0; i < found.size(); ++i) out += (i ? ", " : "") + found[i];
  return out;
}

TEST(PastTheCut, ReadInPlaceAsTheCopiesReadIt) {
  constexpr std::size_t cut = 2097152;
  const std::string text(150, 'y'), more(60, 'w');
  // How the first 2 MB end: open comments, code, a character cut in two.
  const std::vector<std::string> heads = {"",
                                          "<!--",
                                          "<SCRIPT type=x>",
                                          "<style>",
                                          "<script></script><style>",
                                          "<!--<script>",
                                          "<p>\xe2\x82"};
  const std::vector<std::string> tails = {
      "",
      text + " " + more,
      text + more,
      "\xa9 " + text + more,
      "\xac\xff\xfe " + text + more + " \xc3",
      "<a href=/x>x</a>" + text + more,
      "<!-- > --> <a href=x>" + text,
      "<a <!-- > -->href=x>" + text + more,
      "<scr<!--x-->ipt>alert()</script>" + text + more,
      "<\xc5\xbf"
      "cript>" +
          text + more + "</script> z",
      "<lin\xe2\x84\xaa rel=canonical href=/c>",
      "<LINK REL='canonical' href=/c>",
      "<script type=APPLICATION/LD+JSON>{}</script>",
      "x </SCRIPT > " + text + more,
      "x </script\n>" + text + more,
      "x </style\t> <b>" + text + "</b><i>" + more + "</i>",
      "<!-- open\n" + text + more + "\n",
      "<!-- open " + text + more,
      "<<<<" + text + more,
      "a<b" + text + more + "> c",
      "a <b>" + text + "</b>" + more + " <c",
      "\xc2\xa0" + text + "\xe3\x80\x80" + more + "\x1c\x1d z \x85 ",
      "<script>" + text + more,
      "<style>" + text + "</style >" + more + more + more,
      std::string(199, 'q') + "<br>" + "r",
      std::string(200, 'q') + "<br>" + "r",
      std::string(100, 'q') + "<br>" + std::string(100, 'r'),
  };
  for (const std::string& head_end : heads) {
    std::string head = "<html><body><p>";
    head += std::string(cut - head.size() - head_end.size(), 'x') + head_end;
    for (const std::string& tail : tails) {
      const std::string body = head + tail;
      EXPECT_EQ(beyond_cut(body), beyond_cut_by_copies(body))
          << "head ends " << ::testing::PrintToString(head_end) << ", tail "
          << ::testing::PrintToString(tail);
    }
  }
}

TEST(Staging, LeakyHosts) {
  struct Row {
    const char* host;
    bool leaky;
  } rows[] = {
      {"10.0.0.5", true},
      {"192.168.1.20", true},
      {"172.16.0.1", true},
      {"127.0.0.1", true},
      {"0.0.0.0", true},
      {"localhost", true},
      {"172.15.0.1", false},
      {"172.32.0.1", false},
      {"::1", false},
      {"staging.shop.com", true},
      {"dev.shop.com", true},
      {"uat.shop.com", true},
      {"test1.shop.com", true},
      {"dev-api.shop.com", true},
      {"pre-prod.shop.com", true},
      {"www.staging.shop.com", true},
      {"devops.shop.com", false},
      {"backstage.shop.com", false},
      {"mytest.shop.com", false},
      {"shop.dev", false},
      {"dev.to", false},
      {"test.com", false},
      {"stage.com", false},
      {"www.dev.to", false},
      {"qa.example", false},
      {"shop.local", true},
      {"shop.localhost", true},
      {"shop.test", true},
      {"shop.internal", true},
      {"test", false},
      {"shop-git-main.vercel.app", true},
      {"shop.netlify.app", true},
      {"shop.herokuapp.com", true},
      {"shop.wpengine.com", true},
      {"shop.wpenginepowered.com", true},
      {"shop.kinsta.cloud", true},
      {"shop.myshopify.com", true},
      {"shop.webflow.io", true},
      {"shop.azurewebsites.net", true},
      {"abc.ngrok.io", true},
      {"abc.ngrok-free.app", true},
      {"shop.github.io", true},
      {"vercel.app.shop.com", false},
      // An environment label marks a copy of this site only on a host of
      // its own registrable domain; elsewhere it is another site's live
      // service, whatever its first label says.
      {"qa.debian.org", false},
      {"dev.w3.org", false},
      {"dev.mysql.com", false},
      {"qa.shop.co.uk", false},
      {"staging.shop.com.evil.example", false},
      // The Public Suffix List makes github.io, netlify.app, vercel.app…
      // public suffixes: a host right under one is a site of its own,
      // somebody else's unless named after this site; an environment label
      // left of it makes a staging host only of a site of this domain.
      {"numpy.github.io", false},
      {"pypa.github.io", false},
      {"workshop.github.io", false},
      {"shop-docs.github.io", true},
      {"dev.numpy.github.io", false},
      {"other.netlify.app", false},
      {"other-git-main.vercel.app", false},
      {"shop-git-main-team.vercel.app", true},
      {"other.herokuapp.com", false},
      {"other.myshopify.com", false},
      // Hosting domains that hand out subdomains of their own stay
      // previews, and a tunnel leads to a developer's machine.
      {"other.wpengine.com", true},
      {"other.kinsta.cloud", true},
      {"other.ngrok.io", true},
  };
  for (const auto& r : rows) EXPECT_EQ(leaky_host(r.host, "shop.com"), r.leaky) << r.host;
  EXPECT_EQ(HOSTING.size(), 12u);
}

TEST(Staging, OneFindingPerLinkingPage) {
  const std::string long_target = "https://staging.s.com/" + std::string(130, 'p');
  Site site;
  site.pages = {{"https://www.s.com/", "<p>x</p>"},
                {"https://www.s.com/a", "<p>x</p>"},
                {"https://www.s.com/b", "<p>x</p>"},
                {"https://www.s.com/feed.xml", "", 200, {}, "", "application/rss+xml"}};
  site.links = {
      {"https://www.s.com/b", "https://dev.s.com/x", ""},
      {"https://www.s.com/a", long_target, ""},
      {"https://www.s.com/a", "https://dev.s.com/x", ""},
      {"https://www.s.com/a", "https://dev.s.com/x", ""},
      {"https://www.s.com/a", "https://s.com/own", ""},
      {"https://www.s.com/a", "https://[s.com/broken", ""},
      {"https://www.s.com/feed.xml", "https://dev.s.com/x", ""},
      {"https://www.s.com/", "https://shop.com/", ""},
  };
  auto got = testing::audit(testing::write_site("staging", site));
  const Final& f = got.at("IN-122");
  EXPECT_EQ(testing::urls(f),
            (std::vector<std::string>{"https://www.s.com/a", "https://www.s.com/b"}));
  EXPECT_EQ(evidence_of(f, "https://www.s.com/a"),
            "4 links to a staging or development host: " + long_target.substr(0, 120));
  EXPECT_EQ(evidence_of(f, "https://www.s.com/b"),
            "1 link to a staging or development host: https://dev.s.com/x");
  EXPECT_EQ(f.judged, 3);
  EXPECT_EQ(f.needs, "links");

  // A site on a staging host links to itself freely, and a site on
  // localhost to other loopback names.
  Site own;
  own.pages = {{"https://staging.s.com/", "<p>x</p>"}, {"http://localhost/", "<p>x</p>"}};
  own.links = {{"https://staging.s.com/", "https://www.staging.s.com/x", ""},
               {"https://staging.s.com/", "https://dev.s.com/", ""}};
  got = testing::audit(testing::write_site("staging-own", own));
  EXPECT_EQ(evidence_of(got.at("IN-122"), "https://staging.s.com/"),
            "1 link to a staging or development host: https://dev.s.com/");
}

}  // namespace
}  // namespace zelto::checks::indexation
