// Role values, ARIA attribute names, values and references, required
// states, owned children, context parents and named groups of controls,
// judged over stored crawls.
#include "cases.h"

namespace zelto::checks::accessibility {
namespace {

// Feeds small HTML bodies to the accessibility checks and compares the evidence for one check id
// with the exact text in the row, where an empty text stands for no finding. The findings of a
// page are folded into one text, so three divs with the same unknown role give a count of 3 and
// name the first div. Rows don't depend on each other, and the tests share no state. The same
// markup can appear under two ids to mark the border between checks: doc-endnote is a deprecated
// role for AC-046 but still a valid value for AC-013.
TEST(RoleValues, InvalidDeprecatedAndNotAllowed) {
  run_cases({
      {"AC-013", "<div role=navigaton></div><div role=navigaton></div><div role=navigaton></div>",
       "3 invalid role values, first <div>"},
      {"AC-013", "<div role=NAVIGATION>x</div>", ""},
      {"AC-013", "<div role=navigaton>x</div>", "1 invalid role values, first <div>"},
      {"AC-013", "<div role='madeup  button'>x</div>", ""},
      {"AC-013", "<div role='madeup other'>x</div>", "1 invalid role values, first <div>"},
      {"AC-013", "<div role=''>x</div><div role='  '>y</div>", ""},
      {"AC-013", "<div aria-hidden=true><div role=navigaton></div></div>", ""},
      {"AC-013", "<div hidden><div role=navigaton></div></div>", ""},
      {"AC-046", "<ul role=DIRECTORY><li>x</li></ul>", "1 deprecated roles, first <ul>"},
      {"AC-046", "<ul role='list directory'><li>x</li></ul>", "1 deprecated roles, first <ul>"},
      {"AC-046", "<ol><li role=doc-endnote>x</li></ol>", "1 deprecated roles, first <li>"},
      {"AC-013", "<ol><li role=doc-endnote>x</li></ol>", ""},
      {"AC-028", "<h2 role=button>x</h2>",
       "1 elements given a role their HTML element does not allow, first <h2>"},
      {"AC-028", "<h2 role=tab>x</h2><div role=heading>y</div><span role=link>z</span>", ""},
      {"AC-028", "<a href=/ role=button>x</a><a role=heading>y</a>", ""},
      {"AC-028", "<a href=/ role=heading>x</a>",
       "1 elements given a role their HTML element does not allow, first <a>"},
      {"AC-028", "<button role=switch>x</button>", ""},
      {"AC-028", "<button role=heading>x</button>",
       "1 elements given a role their HTML element does not allow, first <button>"},
      {"AC-028", "<textarea role=combobox></textarea>",
       "1 elements given a role their HTML element does not allow, first <textarea>"},
      {"AC-028", "<img alt='' role=presentation src=a.png><img alt=x role=button src=b.png>", ""},
      {"AC-028", "<img alt='' role=button src=a.png>",
       "1 elements given a role their HTML element does not allow, first <img>"},
      {"AC-028", "<input type=CHECKBOX role=switch><input type=submit role=link><input role=x>",
       ""},
      {"AC-028", "<input type=checkbox role=radio>",
       "1 elements given a role their HTML element does not allow, first <input>"},
      {"AC-030", "<span role=text>a <a href=/x>b</a></span>",
       "1 role=text elements with focusable descendants, first <span>"},
      {"AC-030", "<span role=text>plain</span><span role=text><button disabled>b</button></span>",
       ""},
      {"AC-030", "<span role='text link'><a href=/x>b</a></span>",
       "1 role=text elements with focusable descendants, first <span>"},
      {"AC-030", "<span role='link text'><a href=/x>b</a></span>", ""},
      {"PE-059", "<span role=presentation aria-label=x>y</span>",
       "1 presentational elements that are focusable or carry global ARIA, first <span>"},
      {"PE-059", "<img role=presentation alt='' src=a.png><a role=none>x</a>", ""},
      {"PE-059", "<div role=none tabindex=-1>x</div>",
       "1 presentational elements that are focusable or carry global ARIA, first <div>"},
      {"PE-059", "<a role=none href=''>x</a>",
       "1 presentational elements that are focusable or carry global ARIA, first <a>"},
      {"PE-059", "<ul><li role=none tabindex=0>a</li><li role=none aria-hidden=false>b</li></ul>",
       "2 presentational elements that are focusable or carry global ARIA, first <li>"},
  });
}

// AC-003 judges an attribute against the element's role, native or written: aria-pressed suits a
// button but not a link, and aria-multiselectable suits a select only when it has multiple. An
// unknown first role is not skipped here, so 'madeup checkbox' gets no support for aria-checked.
// AC-044 trims and lowercases the value before comparing it with the native state, so ' TRUE '
// contradicts an unchecked box, while mixed, radios and role=switch are left alone. Its treegrid
// may be several levels above the row. PE-063 counts an empty summary and a hidden table, but
// nothing inside a template.
TEST(AttributeNames, UnknownUnsupportedConditionalScopeSummary) {
  run_cases({
      {"AC-017", "<button aria-labeledby=x>b</button>",
       "1 elements with unknown aria-* attributes, first <button>"},
      {"AC-017",
       "<button aria-label=a aria-description=d aria-braillelabel=b "
       "aria-colindextext=c>b</button>",
       ""},
      {"AC-017", "<p aria-=x>y</p>", "1 elements with unknown aria-* attributes, first <p>"},
      {"AC-017", "<div aria-hidden=true><p aria-foo=1>y</p></div>", ""},
      {"AC-003", "<button aria-pressed=true>b</button><div role=checkbox aria-checked=true>c</div>",
       ""},
      {"AC-003", "<a href=/ aria-pressed=true>x</a><div aria-checked=true>y</div>",
       "2 ARIA attributes their role does not support, first <a>"},
      {"AC-003", "<div role='madeup checkbox' aria-checked=true>y</div>",
       "1 ARIA attributes their role does not support, first <div>"},
      {"AC-003", "<table><tr><td aria-sort=ascending>x</td></tr></table>",
       "1 ARIA attributes their role does not support, first <td>"},
      {"AC-003", "<table><tr><th aria-sort=ascending>x</th></tr></table>", ""},
      {"AC-003", "<select aria-multiselectable=true><option>a</option></select>",
       "1 ARIA attributes their role does not support, first <select>"},
      {"AC-003",
       "<select multiple aria-multiselectable=true><option>a</option></select>"
       "<input aria-placeholder=x><input type=range aria-valuenow=3>",
       ""},
      {"AC-003", "<input type=password aria-autocomplete=list>",
       "1 ARIA attributes their role does not support, first <input>"},
      {"AC-044", "<input type=checkbox checked aria-checked=false>",
       "1 ARIA attributes used against their conditions (aria-checked that contradicts a native "
       "checkbox, tree attributes on a row outside a treegrid), first <input>"},
      {"AC-044", "<input type=checkbox aria-checked=' TRUE '>",
       "1 ARIA attributes used against their conditions (aria-checked that contradicts a native "
       "checkbox, tree attributes on a row outside a treegrid), first <input>"},
      {"AC-044",
       "<input type=checkbox aria-checked=mixed><input type=radio checked aria-checked=true>"
       "<input type=checkbox role=switch checked aria-checked=false>",
       ""},
      {"AC-044", "<table><tr aria-level=2><td>x</td></tr></table>",
       "1 ARIA attributes used against their conditions (aria-checked that contradicts a native "
       "checkbox, tree attributes on a row outside a treegrid), first <tr>"},
      {"AC-044",
       "<table role=treegrid><tr aria-level=2><td>x</td></tr></table>"
       "<div role=treegrid><div><div role=row aria-expanded=true><span role=gridcell>x</span>"
       "</div></div></div><table><tr aria-selected=true><td>y</td></tr></table>",
       ""},
      {"PE-061", "<table><tr><td scope=col>x</td></tr></table>",
       "1 scope attributes on a non-header cell or with an invalid value, first <td>"},
      {"PE-061", "<table><tr><th scope='Col '>x</th></tr></table>", ""},
      {"PE-061",
       "<table><tr><th scope=column>a</th><th scope=auto>b</th><th scope=''>c</th></tr></table>",
       "3 scope attributes on a non-header cell or with an invalid value, first <th>"},
      {"PE-063", "<table summary=''><tr><td>x</td></tr></table>",
       "1 tables with the obsolete summary attribute, first <table>"},
      {"PE-063", "<div hidden><table summary=s><tr><td>x</td></tr></table></div>",
       "1 tables with the obsolete summary attribute, first <table>"},
      {"PE-063", "<template><table summary=s><tr><td>x</td></tr></table></template>", ""},
  });
}

// For AC-045 the plain equivalent of a braille label is the element's name, which may come from
// its text, and that of a braille role description is a non-blank aria-roledescription. A span
// lacking both counts once, so together with the div before it the result is 2, not 3. AC-047
// reports a label only when nothing else can be read: visible text or an aria-labelledby that
// finds its target prevents the finding, a missing target does not. A button or link around the
// element also prevents it, but a list item or nav does not.
TEST(BrailleAndProhibited, NamesBehindNameAttributes) {
  run_cases({
      {"AC-045", "<button aria-braillelabel=b>Send</button>", ""},
      {"AC-045", "<span aria-braillelabel=b></span>",
       "1 braille attributes without a non-braille equivalent, first <span>"},
      {"AC-045", "<span aria-braillelabel=b aria-label=Name></span>", ""},
      {"AC-045", "<div aria-brailleroledescription=x aria-roledescription=slide>y</div>", ""},
      {"AC-045",
       "<div aria-brailleroledescription=x aria-roledescription=''>y</div>"
       "<span aria-braillelabel=b aria-brailleroledescription=x></span>",
       "2 braille attributes without a non-braille equivalent, first <div>"},
      {"AC-047", "<span aria-label=Hello></span>",
       "1 aria-label on elements whose role forbids a name, with no text to read instead, first "
       "<span>"},
      {"AC-047", "<span aria-label=Hello>Visible</span><span aria-label='  '></span>", ""},
      {"AC-047",
       "<button><div aria-label=x></div></button><a href=/><span aria-label=y></span></a>", ""},
      {"AC-047", "<ul><li><span aria-label=y></span></li></ul>",
       "1 aria-label on elements whose role forbids a name, with no text to read instead, first "
       "<span>"},
      {"AC-047", "<nav><span aria-label=y></span></nav>",
       "1 aria-label on elements whose role forbids a name, with no text to read instead, first "
       "<span>"},
      {"AC-047", "<a href=/ aria-label=Go></a>", ""},
      {"AC-047", "<a aria-label=Go></a>",
       "1 aria-label on elements whose role forbids a name, with no text to read instead, first "
       "<a>"},
      {"AC-047", "<p role=paragraph aria-label=x></p>",
       "1 aria-label on elements whose role forbids a name, with no text to read instead, first "
       "<p>"},
      {"AC-047",
       "<div role=none aria-label=x></div><img aria-label=x src=a.png><nav aria-label=n>"
       "</nav>",
       ""},
      {"AC-047", "<span id=t>Text</span><span aria-label=x aria-labelledby=t></span>", ""},
      {"AC-047", "<span aria-label=x aria-labelledby=missing></span>",
       "1 aria-label on elements whose role forbids a name, with no text to read instead, first "
       "<span>"},
  });
}

// Three checks share this table. AC-009 looks at the element's own attributes, AC-010 down at its
// children and AC-011 up at its parents. The last two follow aria-owns as well as nesting: a
// tablist that owns t1 and t2 has its required children although they stand outside it, and an
// owned tab has its parent. Both also look through plain divs in between, so an option two levels
// below its listbox and a listitem two levels below its ul are accepted.
TEST(RequiredOwnedContext, Tables) {
  // Expected for one div that lacks an attribute its role needs. A blank value counts as missing,
  // while a native element can supply the state itself, as an input with role=switch does. Some
  // needs depend on other attributes: a separator is reported with tabindex 0 but not with -1, and
  // a combobox with aria-expanded true but not with ' FALSE ', which is trimmed and lowercased
  // first. A non-blank aria-valuetext is enough for a slider, whereas aria-valuenow alone is not
  // enough for a scrollbar. An unknown role needs nothing.
  const std::string req = "1 roles missing a required ARIA attribute, first <div>";
  // Stops at the opening bracket so that a row can add the tag name. An empty listbox or grid is
  // accepted, but an empty row is reported, and a script inside the row doesn't count as content.
  // A hidden option is ignored: alone it leaves the listbox empty and accepted, while beside a
  // visible span it leaves content without a required child, which is reported. aria-busy excuses
  // the container in any letter case, but it is not trimmed, so ' true' with its leading space
  // still gives this text.
  const std::string kids = "1 roles without their required children, first <";
  // Expected when no ancestor or owner gives the role its parent. Native elements count as
  // parents, so a ul serves a listitem and a tr serves a cell, and role=directory is accepted for
  // a listitem too. The tab with id t shows both sides: it passes when a tablist owns it and gives
  // this text when it stands alone.
  const std::string ctx = "1 roles outside their required parent, first <div>";
  run_cases({
      {"AC-009", "<div role=checkbox>x</div>", req},
      {"AC-009", "<div role=checkbox aria-checked='  '>x</div>", req},
      {"AC-009", "<div role=checkbox aria-checked=false>x</div>", ""},
      {"AC-009", "<input role=switch><h3 role=heading>x</h3>", ""},
      {"AC-009", "<div role=heading>x</div>", req},
      {"AC-009", "<div role='CHECKBOX switch'>x</div>", req},
      {"AC-009", "<div role=separator></div><div role=separator tabindex=-1></div>", ""},
      {"AC-009", "<div role=separator tabindex=0></div>", req},
      {"AC-009", "<div role=combobox aria-expanded=' FALSE '>x</div>", ""},
      {"AC-009", "<div role=combobox aria-expanded=true>x</div>", req},
      {"AC-009", "<div role=slider aria-valuetext=medium></div>", ""},
      {"AC-009", "<div role=slider aria-valuetext=' '></div>", req},
      {"AC-009", "<div role=scrollbar aria-valuenow=3></div>", req},
      {"AC-009", "<div role=button>x</div><div role=tab>y</div><div role=nonsense>z</div>", ""},
      {"AC-010", "<ul role=list><li>a</li></ul><ul role=' '><li>b</li></ul>", ""},
      {"AC-010", "<div role=list><div>a</div></div>", kids + "div>"},
      {"AC-010", "<ul role=presentation><div>a</div></ul>", ""},
      {"AC-010", "<div role=listbox></div><div role=grid></div>", ""},
      {"AC-010", "<div role=row></div>", kids + "div>"},
      {"AC-010", "<div role=listbox><span>x</span></div>", kids + "div>"},
      {"AC-010", "<div role=listbox aria-busy=TRUE><span>x</span></div>", ""},
      {"AC-010", "<div role=listbox aria-busy=' true'><span>x</span></div>", kids + "div>"},
      {"AC-010", "<div role=listbox><div><div role=option>a</div></div></div>", ""},
      {"AC-010", "<div role=listbox><div role=option hidden>a</div></div>", ""},
      {"AC-010", "<div role=listbox><span>x</span><div role=option hidden>a</div></div>",
       kids + "div>"},
      {"AC-010",
       "<div role=tablist aria-owns='t1 t2'></div><div role=tab id=t1>a</div>"
       "<div role=tab id=t2>b</div>",
       ""},
      {"AC-010", "<div role=row><script>x()</script></div>", kids + "div>"},
      {"AC-011", "<div role=listitem>x</div>", ctx},
      {"AC-011",
       "<ul><div><div role=listitem>x</div></div></ul><div role=directory><div "
       "role=listitem>y</div></div>",
       ""},
      {"AC-011", "<div role=tablist aria-owns=t></div><p><div role=tab id=t>a</div></p>", ""},
      {"AC-011", "<div role=tab id=t>a</div>", ctx},
      {"AC-011", "<table><tr><td role=cell>x</td></tr></table><table><div role=row></div></table>",
       ""},
  });
}

// A group needs a name only from two controls upwards. Hidden and submit inputs don't count, so a
// text input with one of each makes 1 and passes. The type is compared without regard to case but
// not trimmed: 'Submit' is left out, while ' submit' counts as a field and makes 2. Controls
// belong to their nearest group, so an unnamed fieldset inside another gives one finding, not two.
// A legend names a fieldset but not a div with role=group, and blank legends or labels name
// nothing. A radiogroup is not judged here.
TEST(GroupedControls, FieldsetsAndRoleGroups) {
  // The count of 1 is part of this text, so the row with two groups spells out its own. That row
  // also shows the order of the search: the div comes first in the markup, yet the text names the
  // fieldset, because fieldsets are taken before role groups.
  const std::string bad = "1 groups of form controls without a name, first <";
  run_cases({
      {"AC-058", "<fieldset><legend>Contact</legend><input><input></fieldset>", ""},
      {"AC-058", "<fieldset><input><input></fieldset>", bad + "fieldset>"},
      {"AC-058", "<fieldset><legend> </legend><input><input></fieldset>", bad + "fieldset>"},
      {"AC-058", "<fieldset title=Address><legend> </legend><input><input></fieldset>", ""},
      {"AC-058", "<fieldset aria-label='  '><input><input></fieldset>", bad + "fieldset>"},
      {"AC-058", "<fieldset><input><input type=hidden><input type=submit></fieldset>", ""},
      {"AC-058", "<fieldset><select></select><textarea></textarea></fieldset>", bad + "fieldset>"},
      {"AC-058", "<fieldset><input><input type=Submit></fieldset>", ""},
      {"AC-058", "<fieldset><input><input type=' submit'></fieldset>", bad + "fieldset>"},
      {"AC-058", "<div role=group><legend>L</legend><input><input></div>", bad + "div>"},
      {"AC-058", "<span id=g>Group</span><div role=group aria-labelledby=g><input><input></div>",
       ""},
      {"AC-058", "<fieldset><fieldset><input><input></fieldset></fieldset>", bad + "fieldset>"},
      {"AC-058", "<fieldset><legend>x</legend><div role=group><input><input></div></fieldset>",
       bad + "div>"},
      {"AC-058",
       "<fieldset><input><input hidden></fieldset><fieldset hidden><input><input>"
       "</fieldset><div role=radiogroup><input><input></div>",
       ""},
      {"AC-058", "<div role=group><input><input></div><fieldset><input><input></fieldset>",
       "2 groups of form controls without a name, first <fieldset>"},
  });
}

// Number forms are strict for AC-016: -3.25 passes, but .5, 1e3 and a level of 2.0 are reported.
// An empty value passes, and so does an unknown word for aria-current or aria-dropeffect. For
// references one id that exists is enough, so 'a b' passes with only b on the page. A missing
// aria-controls target is excused while the element is collapsed, unselected or has a real popup
// value; aria-owns is excused when collapsed, aria-activedescendant is not. A target hidden by
// style still exists, one inside a template does not.
TEST(AttributeValues, ValuesReferencesAndDuplicateTargets) {
  // Holds the count of 1, so the row with three elements writes its own text. AC-020 and PE-030
  // share another text that names ids, sorted and cut at three: with a, b, c and d all used twice,
  // aria-owns='d c b a' gives "a, b, c". Only ids that something refers to are listed. A label's
  // for counts as a reference but an output's does not, and a hidden copy of an id counts while a
  // copy in a template doesn't.
  const std::string bad = "1 ARIA attributes with invalid values or ids that do not exist, first <";
  run_cases({
      {"AC-016",
       "<div role=checkbox aria-checked=mixed>x</div><button aria-pressed=' TRUE '>b"
       "</button>",
       ""},
      {"AC-016", "<button aria-expanded=mixed>b</button>", bad + "button>"},
      {"AC-016", "<div role=heading aria-level=0>x</div>", bad + "div>"},
      {"AC-016", "<div aria-setsize=-1 aria-colspan=0>x</div>", ""},
      {"AC-016", "<div role=heading aria-level=2.0>x</div>", bad + "div>"},
      {"AC-016", "<div role=slider aria-valuenow=-3.25>x</div>", ""},
      {"AC-016", "<div role=slider aria-valuenow=.5>x</div>", bad + "div>"},
      {"AC-016", "<div role=slider aria-valuenow=1e3>x</div>", bad + "div>"},
      {"AC-016", "<div aria-live=polite aria-relevant='additions text'>x</div>", ""},
      {"AC-016", "<div aria-relevant='additions, text'>x</div>", bad + "div>"},
      {"AC-016", "<div aria-dropeffect=popup aria-current=banana aria-checked=''>x</div>", ""},
      {"AC-016", "<p id=b>t</p><button aria-controls='a b'>x</button>", ""},
      {"AC-016", "<button aria-controls=nope>x</button>", bad + "button>"},
      {"AC-016",
       "<button aria-controls=nope aria-expanded=false>x</button><button aria-controls=nope "
       "aria-selected=false>y</button><button aria-controls=nope aria-haspopup=menu>z</button>",
       ""},
      {"AC-016", "<button aria-controls=nope aria-haspopup=false>x</button>", bad + "button>"},
      {"AC-016", "<button aria-controls=nope aria-haspopup=''>x</button>", bad + "button>"},
      {"AC-016", "<div aria-owns=nope>x</div>", bad + "div>"},
      {"AC-016", "<div aria-owns=nope aria-expanded=false>x</div>", ""},
      {"AC-016", "<div aria-activedescendant=nope aria-expanded=false>x</div>", bad + "div>"},
      {"AC-016",
       "<input aria-labelledby=nope aria-describedby=nope aria-errormessage=nope "
       "aria-details=nope aria-flowto=nope>",
       ""},
      {"AC-016", "<template><p id=t>x</p></template><button aria-controls=t>x</button>",
       bad + "button>"},
      {"AC-016", "<p id=t style='display:none'>x</p><button aria-controls=t>x</button>", ""},
      {"AC-016", "<div aria-hidden=true><div role=checkbox aria-checked=maybe>x</div></div>", ""},
      {"AC-016",
       "<div aria-checked=maybe>1</div><div aria-busy=x>2</div><span aria-modal=1>3</span>",
       "3 ARIA attributes with invalid values or ids that do not exist, first <div>"},
      {"AC-020", "<p id=d>one</p><p id=d>two</p><input aria-describedby=d>",
       "referenced ids used more than once: d"},
      {"PE-030", "<p id=d>one</p><p id=d>two</p><input aria-describedby=d>",
       "referenced ids used more than once: d"},
      {"AC-020", "<p id=d>one</p><p id=d>two</p>", ""},
      {"AC-020",
       "<p id=d>1</p><p id=d>2</p><p id=c>1</p><p id=c>2</p><p id=b>1</p><p id=b>2</p>"
       "<p id=a>1</p><p id=a>2</p><div aria-owns='d c b a'>x</div>",
       "referenced ids used more than once: a, b, c"},
      {"AC-020", "<p id=o>1</p><p id=o>2</p><output for=o></output>", ""},
      {"AC-020", "<input id=o><input id=o><label for=o>L</label>",
       "referenced ids used more than once: o"},
      {"AC-020", "<p id=h>1</p><p id=h hidden>2</p><div aria-labelledby=h>x</div>",
       "referenced ids used more than once: h"},
      {"AC-020", "<p id=h>1</p><template><p id=h>2</p></template><div aria-labelledby=h>x</div>",
       ""},
  });
}

}  // namespace
}  // namespace zelto::checks::accessibility
