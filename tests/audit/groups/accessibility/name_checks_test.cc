// Names of controls, fields, frames, objects, images, dialogs, regions,
// header cells and ARIA input fields, judged over stored crawls.
#include "cases.h"

namespace zelto::checks::accessibility {
namespace {

// A control's aria-label must contain its visible text as an unbroken run of words in the same
// order, ignoring case. For "Read more", the label "News: read more" passes, while "more read" and
// "read the more" fail. The AC-021 rows count the labels tied to one field, whether by for or by
// wrapping.
TEST(LabelInName, VisibleWordsInTheName) {
  // The count of 1 is part of the prefix and each row appends the tag name with its closing
  // bracket, so a row expecting another count has to spell out its whole message.
  const std::string bad = "1 controls whose aria-label leaves out their visible text, first <";
  // Rows hold a check id, the markup and the expected message, empty when nothing should be
  // reported. Repeated spaces, trailing dots and the bracketed "(PDF, 2 MB)" don't count as
  // visible words, nor does sr-only or hidden text. The one-letter text "X" is not compared. An
  // aria-labelledby that resolves takes aria-label out of play, but a dangling one does not. For
  // AC-021, a label that both wraps a field and points at it counts once, a hidden label counts
  // zero, and for=' g' does not match id g because the space is kept.
  run_cases({
      {"AC-041", "<button aria-label='Send message'>Send</button>", ""},
      {"AC-041", "<button aria-label=Submit>Send</button>", bad + "button>"},
      {"AC-041", "<a href=/n aria-label='News: read more'>Read more</a>", ""},
      {"AC-041", "<a href=/n aria-label='more read'>Read more</a>", bad + "a>"},
      {"AC-041", "<a href=/n aria-label='read the more'>Read more</a>", bad + "a>"},
      {"AC-041", "<a href=/n aria-label='read  more'>Read   More...</a>", ""},
      {"AC-041", "<a href=/n aria-label='Download'>Download (PDF, 2 MB)</a>", ""},
      {"AC-041",
       "<button aria-label=Close>Close<span class=sr-only>this dialog</span>"
       "<span hidden>now</span><span aria-label=ignored></span></button>",
       ""},
      {"AC-041", "<button aria-label=Close>X</button><button aria-label=Close></button>", ""},
      {"AC-041", "<div role=tab aria-label=First>Second</div>", bad + "div>"},
      {"AC-041", "<div role=dialog aria-label=First>Second</div>", ""},
      {"AC-041", "<div role='dialog tab' aria-label=First>Second</div>", ""},
      {"AC-041",
       "<span id=l>Send now</span><button aria-labelledby=l aria-label=Other>Send"
       "</button>",
       ""},
      {"AC-041", "<button aria-labelledby=missing aria-label=Other>Send</button>", bad + "button>"},
      {"AC-041", "<div hidden><button aria-label=Other>Send</button></div>", ""},
      {"AC-041", "<button aria-label=A>Send</button><a href=/ aria-label=B>Read</a>",
       "2 controls whose aria-label leaves out their visible text, first <button>"},
      {"AC-021", "<label for=f>A</label><input id=f>", ""},
      {"AC-021", "<label for=f>A</label><label for=f>B</label><input id=f>",
       "1 fields with 2 or more labels, first <input>"},
      {"AC-021", "<label>A <input id=f></label><label for=f>B</label>",
       "1 fields with 2 or more labels, first <input>"},
      {"AC-021", "<label for=f>A <input id=f></label>", ""},
      {"AC-021", "<label for=f>A</label><label for=f hidden>B</label><input id=f>", ""},
      {"AC-021", "<label>A <input></label>", ""},
      {"AC-021",
       "<label for=f>A</label><label for=f>B</label><input id=f type=SUBMIT>"
       "<label for=g>A</label><label for=' g'>B</label><input id=g>",
       ""},
      {"AC-021", "<label for=s>A</label><label for=s>B</label><select id=s></select>",
       "1 fields with 2 or more labels, first <select>"},
  });
}

// Frames are named by title, aria-label or a resolving aria-labelledby. Objects can also be
// covered by their fallback text, and are judged only when data is non-blank.
TEST(FramesAndObjects, Names) {
  // Ends in iframe, so the frameset row, where the tag is frame, writes its own message. Both tags
  // fall under the same check.
  const std::string frames = "1 frames without a title, first <iframe>";
  const std::string objects = "1 object elements without alternative text, first <object>";
  // A negative tabindex exempts a frame, and surrounding spaces are tolerated: ' -2 ' is exempt,
  // while 0 and a bare "-" are not, which gives the count of 2. A role of presentation or none
  // exempts too, in any case, but only as the first token, so 'x none' is still reported. Frames
  // under hidden, aria-hidden or a closed details are skipped.
  run_cases({
      {"PE-037", "<iframe src=a title='  '></iframe>", frames},
      {"PE-037", "<iframe src=a aria-label=Map></iframe>", ""},
      {"PE-037", "<h2 id=h>Map</h2><iframe src=a aria-labelledby=h></iframe>", ""},
      {"PE-037", "<iframe src=a aria-labelledby=nope></iframe>", frames},
      {"PE-037", "<iframe src=a role=PRESENTATION></iframe><iframe src=b role=none></iframe>", ""},
      {"PE-037", "<iframe src=a role='x none'></iframe>", frames},
      {"PE-037", "<iframe src=a tabindex=-1></iframe><iframe src=b tabindex=' -2 '></iframe>", ""},
      {"PE-037", "<iframe src=a tabindex=0></iframe><iframe src=b tabindex=-></iframe>",
       "2 frames without a title, first <iframe>"},
      {"PE-037",
       "<iframe src=a hidden></iframe><div aria-hidden=true><iframe src=b></iframe></div>"
       "<details><summary>s</summary><iframe src=c></iframe></details>",
       ""},
      {"PE-037",
       "<!DOCTYPE html><html><head><title>f</title></head><frameset><frame src=a>"
       "</frameset></html>",
       "1 frames without a title, first <frame>"},
      {"PE-040", "<object data=a.swf></object>", objects},
      {"PE-040", "<object data=a.swf>Fallback text</object>", ""},
      {"PE-040", "<object data=' '></object><object></object>", ""},
      {"PE-040",
       "<object data=a aria-label=A></object><object data=b title=B></object><object data=c "
       "role=presentation></object><div hidden><object data=d></object></div>",
       ""},
  });
}

// AC-002 and AC-034 split the fields between them: one with no name at all belongs to the first,
// one whose only name is a title or description belongs to the second. The title=Search input
// appears under both ids to pin that it is reported once, not twice.
TEST(FieldsAndCommands, Names) {
  // Ends in input, so the row whose first unnamed field is a textarea spells its message out.
  const std::string fields = "1 form fields without a label, first <input>";
  // Stops before the tag because both input and select rows complete it.
  const std::string title_only = "1 fields named only by title or aria-describedby, first <";
  // A blank aria-label counts as no name, yet a blank aria-describedby still triggers AC-034,
  // since the attribute's presence is enough there. A hidden element can supply a name through
  // aria-labelledby. A placeholder satisfies both checks, a checkbox's value does not name it, and
  // a bare select is reported by neither. AC-004 leaves out native links and buttons, so an anchor
  // is judged only without href. Text inside a switch names it, but text inside a meter or
  // progress does not; a wrapping label does name a progress.
  run_cases({
      {"AC-002",
       "<div aria-hidden=true><input></div><div inert><input></div><dialog><input>"
       "</dialog><details><summary>s</summary><input></details>"
       "<div style='display:none'><input></div><div style='visibility: hidden'>"
       "<input></div>",
       ""},
      {"AC-002", "<input type=TEXT>", fields},
      {"AC-002", "<input type=HIDDEN><input type=Submit><input type=image><input type=Reset>", ""},
      {"AC-002", "<input type=checkbox value=Yes>", fields},
      {"AC-002", "<input placeholder=Search>", ""},
      {"AC-034", "<input placeholder=Search>", ""},
      {"AC-002", "<input title=Search>", ""},
      {"AC-034", "<input title=Search>", title_only + "input>"},
      {"AC-034", "<p id=h>help</p><input aria-describedby=h>", title_only + "input>"},
      {"AC-034", "<input aria-describedby='  '>", title_only + "input>"},
      {"AC-002", "<input aria-label='  '>", fields},
      {"AC-002", "<input aria-labelledby=nope>", fields},
      {"AC-002", "<span id=h hidden>Hidden name</span><input aria-labelledby=h>", ""},
      {"AC-002", "<label>Name <input></label><label for=e>Email</label><input id=e>", ""},
      {"AC-034", "<label>Name <input></label>", ""},
      {"AC-002", "<textarea role=presentation></textarea>", ""},
      {"AC-002", "<input role='text presentation'>", fields},
      {"AC-002", "<select></select>", ""},
      {"AC-034", "<select></select>", ""},
      {"AC-034", "<select title=Pick></select>", title_only + "select>"},
      {"AC-002", "<textarea></textarea><input><input>",
       "3 form fields without a label, first <textarea>"},
      {"AC-004", "<div role=button></div>",
       "1 button, link or menuitem roles without an accessible name, first <div>"},
      {"AC-004", "<div role=button title=Go></div><span role=link><img src=a alt=Home></span>", ""},
      {"AC-004", "<a role=button></a>",
       "1 button, link or menuitem roles without an accessible name, first <a>"},
      {"AC-004", "<a href=/ role=button></a><button role=link></button>", ""},
      {"AC-004", "<span role='link button'></span>",
       "1 button, link or menuitem roles without an accessible name, first <span>"},
      {"AC-004", "<span role='presentation button'></span>", ""},
      {"AC-014", "<div role=switch aria-checked=false></div>",
       "1 toggle roles without an accessible name, first <div>"},
      {"AC-014",
       "<div role=switch aria-checked=false>Dark mode</div><input type=checkbox "
       "role=switch>",
       ""},
      {"AC-008", "<label>Upload <progress value=1 max=2></progress></label>", ""},
      {"AC-007", "<div role=meter aria-valuenow=3>3 of 5</div>",
       "1 meter elements without an accessible name, first <div>"},
      {"AC-008", "<progress value=1 max=2>50%</progress>",
       "1 progressbar elements without an accessible name, first <progress>"},
  });
}

// The two checks divide the images: AC-025 takes elements given an image role but leaves out img
// and svg, and AC-027 takes svg elements that carry a role. An svg without a role is reported by
// neither row here.
TEST(ImagesAndSvg, Names) {
  // Left open at the tag, which the rows supply.
  const std::string img = "1 role=img elements without alternative text, first <";
  const std::string svg = "1 svg images without accessible text, first <svg>";
  // Inner text and an alt on a span do not name an image role, but aria-label and title do. An
  // aria-labelledby pointing at an empty paragraph fails just like one pointing nowhere. For an
  // svg, the title must be non-empty and a direct child: one nested in a g element does not count,
  // and neither does desc. With several role tokens the first decides, so 'presentation img' is
  // exempt and 'img presentation' is judged.
  run_cases({
      {"AC-025", "<span role=img aria-label=Stars></span>", ""},
      {"AC-025", "<span role=img>text</span>", img + "span>"},
      {"AC-025", "<span role=img alt=Stars></span>", img + "span>"},
      {"AC-025", "<div role=image title=Chart></div>", ""},
      {"AC-025", "<img role=img src=a><svg role=img></svg>", ""},
      {"AC-025", "<span role='img presentation'></span>", img + "span>"},
      {"AC-025", "<span role='presentation img'></span>", ""},
      {"AC-025", "<span role=img aria-labelledby=nope></span>", img + "span>"},
      {"AC-025", "<p id=e></p><span role=img aria-labelledby=e></span>", img + "span>"},
      {"AC-025",
       "<div aria-hidden=true><span role=img></span></div><span role=img "
       "aria-hidden=true></span>",
       ""},
      {"AC-027", "<svg role=img><title>Logo</title></svg>", ""},
      {"AC-027", "<svg role=img><title></title></svg>", svg},
      {"AC-027", "<svg role=img><desc>Logo</desc></svg>", svg},
      {"AC-027", "<svg role=img><g><title>Deep</title></g></svg>", svg},
      {"AC-027", "<svg role=graphics-document aria-label=Map></svg>", ""},
      {"AC-027", "<svg></svg><svg aria-label=x></svg>", ""},
      {"AC-027", "<svg role=img></svg><svg role=img></svg>",
       "2 svg images without accessible text, first <svg>"},
  });
}

// The element named as first is not always the earliest in the page. Elements with a dialog role
// are listed before native dialogs, and th cells before cells with a header role, so changing the
// order of collection changes these messages.
TEST(DialogsRegionsHeaders, Names) {
  // With an open dialog followed by a div of role dialog, the message counts 2 and names the div.
  // A heading inside a dialog or region does not name it, and a closed dialog is skipped. A header
  // cell needs text in its content: an image alt or a labelled child counts, while aria-label or
  // title on the cell itself, a non-breaking space or hidden text does not. For AC-066, a
  // presentation or none table exempts its cells, including those of a table nested inside it.
  run_cases({
      {"AC-029", "<h2 id=h>Settings</h2><div role=dialog aria-labelledby=h>x</div>", ""},
      {"AC-029", "<div role=dialog><h2>Settings</h2></div>",
       "1 dialog elements without an accessible name, first <div>"},
      {"AC-029", "<dialog open>x</dialog>",
       "1 dialog elements without an accessible name, first <dialog>"},
      {"AC-029", "<dialog>x</dialog><dialog title=T>y</dialog>", ""},
      {"AC-029", "<div role=alertdialog title=Warning>x</div>", ""},
      {"AC-029", "<dialog open>x</dialog><div role=dialog>y</div>",
       "2 dialog elements without an accessible name, first <div>"},
      {"AC-064", "<div role=region aria-label=News>x</div><section>y</section>", ""},
      {"AC-064", "<div role=region><h2>News</h2></div>",
       "1 role=region without an accessible name, first <div>"},
      {"AC-032", "<table><tr><th>Name</th></tr></table>", ""},
      {"AC-032", "<table><tr><th></th><th>\u00a0 </th><th><span hidden>x</span></th></tr></table>",
       "3 header cells with no text, first <th>"},
      {"AC-032",
       "<table><tr><th><img src=a alt=Price></th><th><span aria-label=Tax></span></th></tr>"
       "</table>",
       ""},
      {"AC-032", "<table><tr><th aria-label=A></th><th title=B></th></tr></table>",
       "2 header cells with no text, first <th>"},
      {"AC-032", "<table><tr><td role=columnheader></td><th role=cell></th></tr></table>",
       "1 header cells with no text, first <td>"},
      {"AC-032", "<table><tr><td role=columnheader></td><th></th><th></th></tr></table>",
       "3 header cells with no text, first <th>"},
      {"AC-066", "<table><tr><th role=cell>x</th></tr></table>",
       "1 header cells given another role, first <th>"},
      {"AC-066",
       "<table role=presentation><tr><th role=cell>x</th></tr></table>"
       "<table role=none><tr><td><table><tr><th role=cell>y</th></tr></table></td></tr></table>"
       "<table><tr><th role=ROWHEADER>z</th><th>w</th></tr></table>",
       ""},
  });
}

// Native inputs, selects and links with href are left to other checks, so the roles are judged on
// elements such as div, ul and an anchor without href.
TEST(InputRoles, NamesAndPopups) {
  // The tag varies because a nested listbox can be the element reported instead of its combobox.
  const std::string bad = "1 input roles without an accessible name, first <";
  // A label's for names only real form fields, so it does nothing for a div textbox. A combobox
  // wrapping a text input is not reported, but a hidden input does not earn that exemption. A
  // popup listbox needs no name of its own when it sits in a combobox through plain elements or is
  // referenced by aria-controls. An element with role group in between breaks the link, and the ul
  // is then reported.
  run_cases({
      {"AC-006", "<div role=textbox></div>", bad + "div>"},
      {"AC-006",
       "<div role=textbox aria-label=Name></div><div role=textbox title=T></div><p id=l>L</p>"
       "<div role=textbox aria-labelledby=l></div>",
       ""},
      {"AC-006", "<div role=textbox aria-labelledby=nope></div>", bad + "div>"},
      {"AC-006", "<label for=t>Name</label><div role=textbox id=t></div>", bad + "div>"},
      {"AC-006", "<input role=combobox><select role=listbox></select><a href=/ role=textbox></a>",
       ""},
      {"AC-006", "<a role=textbox></a>", bad + "a>"},
      {"AC-006", "<div role=combobox><input type=text></div>", ""},
      {"AC-006", "<div role=combobox><input type=hidden></div>", bad + "div>"},
      {"AC-006", "<div role=combobox aria-label=C><div><ul role=listbox></ul></div></div>", ""},
      {"AC-006",
       "<div role=combobox aria-label=C><div role=group><ul role=listbox></ul></div></div>",
       bad + "ul>"},
      {"AC-006",
       "<input role=combobox aria-label=C aria-controls=opts><ul role=listbox id=opts>"
       "</ul>",
       ""},
      {"AC-006", "<ul role=listbox></ul>", bad + "ul>"},
      {"AC-006", "<div role=TextBox></div>", bad + "div>"},
      {"AC-006",
       "<div role='presentation textbox'></div><div aria-hidden=true><div role=textbox>"
       "</div></div>",
       ""},
      {"AC-006", "<div role=slider aria-valuenow=1></div>", bad + "div>"},
  });
}

}  // namespace
}  // namespace zelto::checks::accessibility
