// The model's fixed tables: roles, attributes, values, element families,
// text and style patterns, autofill tokens.
#include "model.h"

namespace zelto::checks::accessibility {

// Holds the constant data that the accessibility checks look things up in: role and attribute
// names, permitted values, parent and child rules, tag families, text patterns and autofill
// tokens. The functions in roles.cc read the role and value tables, autoc in settings.cc reads the
// autofill ones, and the landmark list in structure.cc starts from LANDMARK_XP. Some tables copy
// from or are built out of others, and objects in one file are initialised from top to bottom, so
// a shared set or string must stand above its first use. Entries are in lower case, so the text
// compared with them has to be lowered first.
const Words ROLES = {"alert",
                     "alertdialog",
                     "application",
                     "article",
                     "banner",
                     "blockquote",
                     "button",
                     "caption",
                     "cell",
                     "checkbox",
                     "code",
                     "columnheader",
                     "combobox",
                     "comment",
                     "complementary",
                     "contentinfo",
                     "definition",
                     "deletion",
                     "dialog",
                     "directory",
                     "document",
                     "emphasis",
                     "feed",
                     "figure",
                     "form",
                     "generic",
                     "grid",
                     "gridcell",
                     "group",
                     "heading",
                     "img",
                     "image",
                     "insertion",
                     "link",
                     "list",
                     "listbox",
                     "listitem",
                     "log",
                     "main",
                     "mark",
                     "marquee",
                     "math",
                     "menu",
                     "menubar",
                     "menuitem",
                     "menuitemcheckbox",
                     "menuitemradio",
                     "meter",
                     "navigation",
                     "none",
                     "note",
                     "option",
                     "paragraph",
                     "presentation",
                     "progressbar",
                     "radio",
                     "radiogroup",
                     "region",
                     "row",
                     "rowgroup",
                     "rowheader",
                     "scrollbar",
                     "search",
                     "searchbox",
                     "sectionfooter",
                     "sectionheader",
                     "separator",
                     "slider",
                     "spinbutton",
                     "status",
                     "strong",
                     "subscript",
                     "suggestion",
                     "superscript",
                     "switch",
                     "tab",
                     "table",
                     "tablist",
                     "tabpanel",
                     "term",
                     "text",
                     "textbox",
                     "time",
                     "timer",
                     "toolbar",
                     "tooltip",
                     "tree",
                     "treegrid",
                     "treeitem",
                     "graphics-document",
                     "graphics-object",
                     "graphics-symbol",
                     "doc-abstract",
                     "doc-acknowledgments",
                     "doc-afterword",
                     "doc-appendix",
                     "doc-backlink",
                     "doc-biblioentry",
                     "doc-bibliography",
                     "doc-biblioref",
                     "doc-chapter",
                     "doc-colophon",
                     "doc-conclusion",
                     "doc-cover",
                     "doc-credit",
                     "doc-credits",
                     "doc-dedication",
                     "doc-endnote",
                     "doc-endnotes",
                     "doc-epigraph",
                     "doc-epilogue",
                     "doc-errata",
                     "doc-example",
                     "doc-footnote",
                     "doc-foreword",
                     "doc-glossary",
                     "doc-glossref",
                     "doc-index",
                     "doc-introduction",
                     "doc-noteref",
                     "doc-notice",
                     "doc-pagebreak",
                     "doc-pagefooter",
                     "doc-pageheader",
                     "doc-pagelist",
                     "doc-part",
                     "doc-preface",
                     "doc-prologue",
                     "doc-pullquote",
                     "doc-qna",
                     "doc-subtitle",
                     "doc-tip",
                     "doc-toc"};

// These are in ROLES too, so a deprecated role is still a known one; the two questions need
// separate lookups.
const Words DEPRECATED = {"directory", "doc-biblioentry", "doc-endnote"};

// Names stand here without the "aria-" prefix, unlike in GLOBAL, ATTR_ROLES and the value tables.
// A lookup must strip the prefix first: "label", not "aria-label".
const Words ARIA = {"actions",
                    "activedescendant",
                    "atomic",
                    "autocomplete",
                    "braillelabel",
                    "brailleroledescription",
                    "busy",
                    "checked",
                    "colcount",
                    "colindex",
                    "colindextext",
                    "colspan",
                    "controls",
                    "current",
                    "describedby",
                    "description",
                    "details",
                    "disabled",
                    "dropeffect",
                    "errormessage",
                    "expanded",
                    "flowto",
                    "grabbed",
                    "haspopup",
                    "hidden",
                    "invalid",
                    "keyshortcuts",
                    "label",
                    "labelledby",
                    "level",
                    "live",
                    "modal",
                    "multiline",
                    "multiselectable",
                    "orientation",
                    "owns",
                    "placeholder",
                    "posinset",
                    "pressed",
                    "readonly",
                    "relevant",
                    "required",
                    "roledescription",
                    "rowcount",
                    "rowindex",
                    "rowindextext",
                    "rowspan",
                    "selected",
                    "setsize",
                    "sort",
                    "valuemax",
                    "valuemin",
                    "valuenow",
                    "valuetext"};

// Full attribute names. Each also appears in ARIA without its prefix, so a new global attribute
// belongs in both.
const Words GLOBAL = {"aria-atomic",         "aria-busy",    "aria-controls",     "aria-current",
                      "aria-describedby",    "aria-details", "aria-disabled",     "aria-dropeffect",
                      "aria-errormessage",   "aria-flowto",  "aria-grabbed",      "aria-haspopup",
                      "aria-hidden",         "aria-invalid", "aria-keyshortcuts", "aria-label",
                      "aria-labelledby",     "aria-live",    "aria-owns",         "aria-relevant",
                      "aria-roledescription"};

// Selects elements with at least one attribute whose name starts with "aria-", whether or not ARIA
// knows the name; a misspelt "aria-lable" is therefore selected as well.
const std::string ARIA_EL = "//*[@*[starts-with(name(), 'aria-')]]";

namespace {
// Copied into three entries of ATTR_ROLES when that map is built, so it has to be defined above
// it. The same holds for the two sets below.
const Words RANGE_ROLES = {"meter",  "progressbar", "scrollbar",
                           "slider", "spinbutton",  "separator"};
const Words GRIDS = {"table", "grid", "treegrid"};
const Words TEXT_BOXES = {"textbox", "searchbox"};
}  // namespace

// Maps an attribute to the roles that may carry it. No attribute of GLOBAL has an entry, and a
// missing key means only that no role list is recorded, as with aria-expanded.
const std::map<std::string, Words> ATTR_ROLES = {
    {"aria-checked",
     {"checkbox", "menuitemcheckbox", "menuitemradio", "option", "radio", "switch", "treeitem"}},
    {"aria-pressed", {"button"}},
    {"aria-selected",
     {"gridcell", "option", "row", "tab", "columnheader", "rowheader", "treeitem"}},
    {"aria-level", {"heading", "listitem", "row", "treeitem", "comment"}},
    {"aria-multiselectable", {"grid", "listbox", "tablist", "tree", "treegrid"}},
    {"aria-multiline", TEXT_BOXES},
    {"aria-placeholder", TEXT_BOXES},
    {"aria-sort", {"columnheader", "rowheader"}},
    {"aria-valuenow", RANGE_ROLES},
    {"aria-valuemin", RANGE_ROLES},
    {"aria-valuemax", RANGE_ROLES},
    {"aria-autocomplete", {"combobox", "searchbox", "textbox"}},
    {"aria-modal", {"dialog", "alertdialog", "window"}},
    {"aria-colcount", GRIDS},
    {"aria-rowcount", GRIDS},
};

// Attributes that take exactly one word from a list. The words are separated by spaces, and tf
// stands for "true false", which bad_value expands: "tf undefined" permits true, false and
// undefined. An empty value is let through before this table is read.
const std::map<std::string, std::string> TOKENS = {
    {"aria-atomic", "tf"},
    {"aria-busy", "tf"},
    {"aria-disabled", "tf"},
    {"aria-modal", "tf"},
    {"aria-multiline", "tf"},
    {"aria-multiselectable", "tf"},
    {"aria-readonly", "tf"},
    {"aria-required", "tf"},
    {"aria-checked", "tf mixed"},
    {"aria-pressed", "tf mixed"},
    {"aria-expanded", "tf undefined"},
    {"aria-hidden", "tf undefined"},
    {"aria-selected", "tf undefined"},
    {"aria-grabbed", "tf undefined"},
    {"aria-invalid", "grammar false spelling true"},
    {"aria-haspopup", "false true menu listbox tree grid dialog"},
    {"aria-live", "assertive off polite"},
    {"aria-orientation", "horizontal undefined vertical"},
    {"aria-sort", "ascending descending none other"},
    {"aria-autocomplete", "inline list both none"},
};

// Attributes that take several words at once: aria-relevant="additions text" passes since both are
// listed. bad_value asks TOKENS first, so a key entered in both tables would be held to a single
// word.
const std::map<std::string, Words> TOKEN_LISTS = {
    {"aria-relevant", {"additions", "removals", "text", "all"}},
    {"aria-dropeffect", {"copy", "execute", "link", "move", "none", "popup"}},
};

// Values must be digits with an optional minus sign; "2.5" and "+3" are bad.
const Words INTS = {"aria-level",    "aria-posinset", "aria-setsize",
                    "aria-colcount", "aria-colindex", "aria-colspan",
                    "aria-rowcount", "aria-rowindex", "aria-rowspan"};
// The subset of INTS whose value must be at least 1. bad_value consults it only inside the INTS
// branch, so a name listed here alone has no effect there.
const Words MIN1 = {"aria-level", "aria-posinset", "aria-colindex", "aria-rowindex"};
// Decimals are permitted as well: "12.5" and "-3" pass, "50%" does not.
const Words NUMS = {"aria-valuemax", "aria-valuemin", "aria-valuenow"};

// Attributes that go with a role, under their full names. A combobox or scrollbar has two, kept in
// the order written. There is no entry for progressbar: in ARIA one without aria-valuenow is a
// valid bar of unknown progress.
const std::map<std::string, std::vector<std::string>> REQUIRED_ATTR = {
    {"checkbox", {"aria-checked"}},
    {"combobox", {"aria-expanded", "aria-controls"}},
    {"heading", {"aria-level"}},
    {"meter", {"aria-valuenow"}},
    {"menuitemcheckbox", {"aria-checked"}},
    {"menuitemradio", {"aria-checked"}},
    {"radio", {"aria-checked"}},
    {"scrollbar", {"aria-controls", "aria-valuenow"}},
    {"separator", {"aria-valuenow"}},
    {"slider", {"aria-valuenow"}},
    {"switch", {"aria-checked"}},
};

namespace {
// "group" stands here and in MENU_PARENTS, so a menuitem inside a group inside a menu fits the
// rules at both steps.
const Words MENU_KIDS = {"menuitem", "menuitemcheckbox", "menuitemradio", "group", "separator"};
const Words ROWS = {"row", "rowgroup"};
const Words MENU_PARENTS = {"menu", "menubar", "group"};
}  // namespace

// Maps a container role to the roles it may own. PARENTS states the same relation from the child's
// side, so a change usually touches both: row permits cell here, and cell names row there.
const std::map<std::string, Words> CHILDREN = {
    {"list", {"listitem"}},
    {"listbox", {"option", "group"}},
    {"menu", MENU_KIDS},
    {"menubar", MENU_KIDS},
    {"tablist", {"tab"}},
    {"tree", {"treeitem", "group"}},
    {"grid", ROWS},
    {"table", ROWS},
    {"treegrid", ROWS},
    {"rowgroup", {"row"}},
    {"row", {"cell", "columnheader", "gridcell", "rowheader"}},
    {"feed", {"article"}},
};

// Each of these has an entry in CHILDREN, but not the other way round: row, feed and treegrid have
// child rules and are absent here.
const Words REVIEW_EMPTY = {"list", "listbox", "menu",  "menubar", "tablist",
                            "tree", "grid",    "table", "rowgroup"};

// Maps a role to the containers it may sit in, one of them being enough: a row fits in a table,
// grid, treegrid or rowgroup. A role without a key, such as button, has no container rule.
const std::map<std::string, Words> PARENTS = {
    {"listitem", {"list", "directory"}},
    {"option", {"listbox", "group"}},
    {"tab", {"tablist"}},
    {"treeitem", {"tree", "group"}},
    {"menuitem", MENU_PARENTS},
    {"menuitemcheckbox", MENU_PARENTS},
    {"menuitemradio", MENU_PARENTS},
    {"row", {"table", "grid", "treegrid", "rowgroup"}},
    {"cell", {"row"}},
    {"gridcell", {"row"}},
    {"columnheader", {"row"}},
    {"rowheader", {"row"}},
};

// The fallback of role_of for elements other than input. It depends on the tag alone: a select is
// a listbox and a td a cell here, whereas role_now looks at multiple and at the enclosing table.
// Tags not listed yield "".
const std::map<std::string, std::string> IMPLICIT = {
    {"ul", "list"},        {"ol", "list"},         {"li", "listitem"},     {"table", "table"},
    {"tr", "row"},         {"td", "cell"},         {"th", "columnheader"}, {"tbody", "rowgroup"},
    {"thead", "rowgroup"}, {"tfoot", "rowgroup"},  {"select", "listbox"},  {"option", "option"},
    {"menu", "list"},      {"article", "article"},
};

// Keyed by the lowered type and shared by role_of and role_now. The "" key makes an input without
// a type a textbox. A type not listed, such as password, gives "" in the one and "generic" in the
// other.
const std::map<std::string, std::string> INPUT_ROLE = {
    {"checkbox", "checkbox"}, {"radio", "radio"},   {"range", "slider"},  {"number", "spinbutton"},
    {"search", "searchbox"},  {"button", "button"}, {"submit", "button"}, {"reset", "button"},
    {"image", "button"},      {"", "textbox"},      {"text", "textbox"},  {"email", "textbox"},
    {"tel", "textbox"},       {"url", "textbox"},
};

// allowed_roles tests this set before all else and answers with an empty set, so an entry for one
// of these tags in ALLOWED_ROLES would not be reached.
const Words NO_ROLE = {"base",   "col",    "colgroup", "datalist", "head",    "html",    "link",
                       "map",    "meta",   "noscript", "param",    "picture", "script",  "slot",
                       "source", "style",  "template", "title",    "track",   "caption", "dd",
                       "label",  "legend", "meter",    "progress"};

// Serves the button element and also inputs of type button, submit, reset and image, so an edit
// changes what is permitted for all of them.
const Words BUTTONISH = {"button",    "checkbox",         "combobox",      "gridcell", "link",
                         "menuitem",  "menuitemcheckbox", "menuitemradio", "option",   "radio",
                         "separator", "slider",           "switch",        "tab",      "treeitem"};

// The keys are of two kinds. Plain tags such as li or textarea are found by tag name, and a tag
// without a key is left unrestricted. The others, "a[href]", "h", "list", "img[alt='']",
// "checkbox" and "radio", are fetched by allowed_roles with at(), which throws when the key is
// missing, so they must not be renamed or removed on their own.
const std::map<std::string, Words> ALLOWED_ROLES = {
    {"button", BUTTONISH},
    {"a[href]",
     {"link", "button", "checkbox", "menuitem", "menuitemcheckbox", "menuitemradio", "option",
      "radio", "switch", "tab", "treeitem", "doc-backlink", "doc-biblioref", "doc-glossref",
      "doc-noteref"}},
    {"h", {"heading", "none", "presentation", "tab", "doc-subtitle"}},
    {"main", {"main"}},
    {"dt", {"listitem"}},
    {"list",
     {"list", "directory", "group", "listbox", "menu", "menubar", "none", "presentation",
      "radiogroup", "tablist", "toolbar", "tree"}},
    {"li",
     {"listitem", "menuitem", "menuitemcheckbox", "menuitemradio", "option", "none", "presentation",
      "radio", "separator", "tab", "treeitem", "doc-biblioentry", "doc-endnote"}},
    {"textarea", {"textbox"}},
    {"img[alt='']", {"none", "presentation"}},
    {"checkbox", {"checkbox", "button", "menuitemcheckbox", "option", "switch"}},
    {"radio", {"radio", "menuitemradio"}},
};

// Shares no role with COMPOSITE: a combobox is here, a listbox there. A test for interactive roles
// of both kinds needs both sets.
const Words WIDGET = {"button",           "checkbox",      "gridcell",  "link",        "menuitem",
                      "menuitemcheckbox", "menuitemradio", "option",    "progressbar", "radio",
                      "scrollbar",        "searchbox",     "separator", "slider",      "spinbutton",
                      "switch",           "tab",           "tabpanel",  "textbox",     "treeitem",
                      "combobox"};
const Words COMPOSITE = {"grid",       "listbox", "menu", "menubar",
                         "radiogroup", "tablist", "tree", "treegrid"};
// The landmark roles plus application. It is a separate copy, so a role added to LANDMARK_ROLES
// does not turn up here by itself.
const Words SCROLL_ROLES = {"application", "banner",     "complementary", "contentinfo", "form",
                            "main",        "navigation", "region",        "search"};
const Words SCROLL_TAGS = {"article", "aside", "nav", "section"};
// Tags only, which is not yet proof of focus: in HTML an a or area needs an href, and audio and
// video need controls. A vector keeps the order as written.
const std::vector<std::string> NATIVE_FOCUS = {"a",       "button", "input", "select", "textarea",
                                               "summary", "iframe", "area",  "audio",  "video"};
// landmark_role lets an explicit role through only if it is in this set. The roles it derives from
// tags, such as banner for a header, are all listed too.
const Words LANDMARK_ROLES = {"banner", "complementary", "contentinfo", "form",
                              "main",   "navigation",    "region",      "search"};
// Roles whose descendants ARIA treats as presentational: a heading inside a button is not exposed
// as a heading.
const Words PRES_CHILDREN = {
    "button",        "checkbox", "img",         "meter", "menuitemcheckbox",
    "menuitemradio", "option",   "progressbar", "radio", "scrollbar",
    "separator",     "slider",   "switch",      "tab"};
// Tags for which HTML has a naming source of its own besides ARIA, such as alt for img, legend for
// fieldset, caption for table and figcaption for figure.
const Words NAMING = {"a",     "area",     "button", "input",   "select",   "textarea", "img",
                      "meter", "progress", "output", "summary", "fieldset", "figure",   "table"};
// Elements that a label element can name; each is in NAMING as well. In HTML an input of type
// hidden is the exception, which the tag alone does not show.
const Words LABELABLE = {"input", "select", "textarea", "meter", "progress", "button", "output"};
// These are tags, while ROLE_NO_NAME holds roles. An em is covered here, and a span with
// role="emphasis" by the other set once its role is looked at.
const Words GENERIC_NO_NAME = {
    "a",      "abbr",   "area", "b",   "bdi",  "bdo",        "body", "caption", "cite", "code",
    "data",   "dd",     "del",  "div", "em",   "figcaption", "i",    "ins",     "kbd",  "label",
    "legend", "mark",   "p",    "pre", "q",    "rp",         "rt",   "s",       "samp", "small",
    "span",   "strong", "sub",  "sup", "time", "u",          "var"};
const Words ROLE_NO_NAME = {"caption",   "code",   "deletion",  "emphasis",    "insertion", "mark",
                            "paragraph", "strong", "subscript", "superscript", "suggestion"};

// The same tags as SECTION_SKIP in structure.cc, plus desc, the description element of SVG.
const Words SKIP_TEXT = {"script", "style", "template", "noscript", "desc"};

// The 29 white-space characters as one class: \t..\r, \x1c..\x1f, space,
// U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F,
// U+3000.
const std::string WS =
    "[\t-\r\x1c-\x1f \xc2\x85\xc2\xa0\xe1\x9a\x80\xe2\x80\x80-\xe2\x80\x8a\xe2\x80\xa8"
    "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\x9f\xe3\x80\x80]";

// Finds one of the class names as a whole word in a class attribute: "btn sr-only" matches,
// "not-sr-only" and "sr-only-focusable" do not, as a hyphen is no boundary. Letter case matters
// here. WS is a complete bracketed class and can be joined in as it is.
const Regex SR_ONLY(
    "(^|" + WS +
    ")(sr-only|visually-hidden|visuallyhidden|screen-reader-text|screenreader-only|a11y-hidden|"
    "assistive-text)(" +
    WS + "|$)");

// The first class spells out the white space again because a semicolon has to join it, and WS
// already carries its brackets. It makes the property name start a declaration: "color:red;
// display : none" matches, "x-display:none" does not.
const Regex HIDE_STYLE(
    "(^|[;\t-\r\x1c-\x1f \xc2\x85\xc2\xa0\xe1\x9a\x80\xe2\x80\x80-\xe2\x80\x8a"
    "\xe2\x80\xa8\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\x9f\xe3\x80\x80])(display" +
        WS + "*:" + WS + "*none|visibility" + WS + "*:" + WS + "*hidden)",
    Regex::IGNORECASE);

// Must name each tag that landmark_role can turn into a landmark, or that element would be missed
// by the landmark checks. The last part brings in elements with other roles too, which end up in
// the list with "". An XPath union holds a node once, so a nav with a role is not listed twice.
const std::string LANDMARK_XP =
    "//main | //nav | //search | //header | //footer | //aside | //section | //form | //*[@role]";

// Field names that autoc accepts as the last remaining word: "section-a shipping postal-code" is
// reduced to postal-code and passes. A trailing webauthn is dropped when another word remains
// before it, as in "username webauthn"; its entry here covers the value that consists of webauthn
// alone.
const Words AUTOFILL = {"name",
                        "honorific-prefix",
                        "given-name",
                        "additional-name",
                        "family-name",
                        "honorific-suffix",
                        "nickname",
                        "email",
                        "username",
                        "new-password",
                        "current-password",
                        "one-time-code",
                        "organization-title",
                        "organization",
                        "street-address",
                        "address-line1",
                        "address-line2",
                        "address-line3",
                        "address-level4",
                        "address-level3",
                        "address-level2",
                        "address-level1",
                        "country",
                        "country-name",
                        "postal-code",
                        "cc-name",
                        "cc-given-name",
                        "cc-additional-name",
                        "cc-family-name",
                        "cc-number",
                        "cc-exp",
                        "cc-exp-month",
                        "cc-exp-year",
                        "cc-csc",
                        "cc-type",
                        "transaction-currency",
                        "transaction-amount",
                        "language",
                        "bday",
                        "bday-day",
                        "bday-month",
                        "bday-year",
                        "sex",
                        "tel",
                        "tel-country-code",
                        "tel-national",
                        "tel-area-code",
                        "tel-local",
                        "tel-local-prefix",
                        "tel-local-suffix",
                        "tel-extension",
                        "impp",
                        "url",
                        "photo",
                        "webauthn"};
// The fields that may follow a contact type: "work tel" passes, "work postal-code" does not. They
// are in AUTOFILL as well, because a plain "tel" is looked up there.
const Words CONTACT = {"tel",
                       "tel-country-code",
                       "tel-national",
                       "tel-area-code",
                       "tel-local",
                       "tel-local-prefix",
                       "tel-local-suffix",
                       "tel-extension",
                       "email",
                       "impp"};
// Words that are no autofill fields but that autoc lets pass when they are the whole value: "none"
// is accepted, "none email" is not.
const Words AUTO_STATE = {"none", "false", "true", "disabled", "enabled", "undefined", "null",
                          "xoff", "xon",   "text", "pronouns", "gender",  "message",   "content"};

}  // namespace zelto::checks::accessibility
