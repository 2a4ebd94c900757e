// The accessibility group: EXPECT, SEVERITY and run, which registers the 78
// check ids in their fixed order. Every row judges each HTML page on the
// document the driver chooses; the rows that mirror an axe-core rule take
// its stored verdict where the crawl audited the page, and judge the markup
// elsewhere. The element tests and page judgments live in checks.h.
#include <limits>

#include "checks.h"

namespace zelto::checks::accessibility {

namespace {

// Building the rows and judging pages are separate steps. Rows::build turns plain test functions
// into closures that share one driver, passes each judge through the driver's page runner and
// stores the outcome under its id; put is the single way into the results. The id ties the tables
// together: EXPECT and SEVERITY are keyed by it, and MERGED turns it into an axe-core rule.
// Closures own what they need, because the Rows object is gone once run returns.
const Table EXPECT = {
    {"AC-001", "Links must have discernible"},
    {"AC-002", "must have labels"},
    {"AC-005", "aria-hidden elements"},
    {"AC-007", "meter"},
    {"AC-008", "progressbar"},
    {"AC-013", "valid values"},
    {"AC-015", "tooltip"},
    {"AC-017", "valid names"},
    {"AC-018", "Buttons"},
    {"AC-020", "IDs used in ARIA"},
    {"AC-021", "duplicate labels"},
    {"AC-023", "Input buttons"},
    {"AC-024", "Nested interactive"},
    {"AC-025", "role=\"img\""},
    {"AC-026", "select element"},
    {"AC-027", "SVG"},
    {"AC-029", "dialog"},
    {"AC-030", "role=\"text\""},
    {"AC-031", "treeitem"},
    {"AC-032", "table headers"},
    {"AC-034", "visible label"},
    {"AC-035", "unique role"},
    {"AC-036", "Zooming"},
    {"AC-037", "skip-link"},
    {"AC-039", "same accessible name"},
    {"AC-045", "braille"},
    {"AC-046", "Deprecated ARIA Roles"},
    {"AC-047", "prohibited"},
    {"AC-048", "Summary"},
    {"AC-049", "Custom clickable"},
    {"AC-056", "does not start with an H1"},
    {"AC-064", "Region landmark"},
    {"AC-004", "button, link, and menuitem"},
    {"AC-006", "input fields must have"},
    {"AC-009", "Required ARIA attributes"},
    {"AC-010", "contain particular children"},
    {"AC-011", "contained by particular parent"},
    {"AC-014", "toggle fields"},
    {"AC-016", "conform to valid values"},
    {"AC-058", "Grouped form controls"},
    {"AC-059", "followed by no content"},
    {"AC-066", "without a header role"},
    {"HT-027", "focus order"},
    {"PE-032", "bypass"},
    {"PE-039", "Audio must have controls"},
    {"PE-044", "text spacing"},
    {"PE-059", "none or presentation"},
    {"AC-041", "name from content"},
    {"AC-003", "allowed ARIA attributes"},
    {"AC-028", "appropriate for the element"},
    {"AC-044", "As Specified For Role"},
    {"PE-030", "IDs used in ARIA"},
    {"PE-033", "<dl> elements"},
    {"PE-034", "<dt> and <dd>"},
    {"PE-035", "title element"},
    {"PE-036", "Duplicate id"},
    {"PE-037", "Frames must have title"},
    {"PE-038", "Timed refresh"},
    {"PE-040", "<object>"},
    {"PE-042", "lang attribute"},
    {"PE-043", "Autocomplete"},
    {"PE-045", "accesskey"},
    {"PE-046", "Headings must not be empty"},
    {"PE-047", "unique title"},
    {"PE-048", "Heading levels"},
    {"PE-049", "Banner landmark must not"},
    {"PE-051", "Contentinfo landmark must not"},
    {"PE-052", "Main landmark"},
    {"PE-053", "more than one banner"},
    {"PE-054", "more than one contentinfo"},
    {"PE-055", "at most one main"},
    {"PE-056", "one main landmark"},
    {"PE-057", "500%"},
    {"PE-058", "level-one heading"},
    {"PE-061", "Scope"},
    {"PE-062", "tabindex"},
    {"PE-063", "summary attribute"},
    {"PE-064", "No Exception"},
};

const Table SEVERITY = {
    {"HT-027", "review"}, {"PE-032", "review"}, {"PE-039", "review"}, {"AC-058", "review"},
    {"AC-034", "review"}, {"AC-035", "review"}, {"AC-039", "review"}, {"AC-049", "review"},
    {"PE-030", "review"}, {"AC-020", "review"}, {"PE-047", "review"}, {"PE-048", "review"},
};

// The note of AC-005, and of PE-053 to PE-055.
const std::string HIDDEN_NOTE =
    "judged on the HTML only: a style sheet that hides it, as form plugins do with their spam "
    "traps, keeps it out of the Tab order";
// Passed on as the css argument of by_axe. Being non-empty, it turns a markup flag into a review,
// while a stored verdict from Chrome is not weakened by it.
const std::string COPIES_NOTE =
    "judged on the HTML only: a style sheet may hide all but one of them, as sites do with a "
    "desktop and a phone copy";

// The input buttons of AC-023.
const std::string INPUT_BUTTONS =
    "//input[translate(@type,'BUTON','buton')='button' or "
    "translate(@type,'SUBMIT','submit')='submit' or translate(@type,'REST','rest')='reset']";

// Must stay the text that query() compares with and that with_role uses: all three share the
// cached list under the key "role".
const char* const ROLE_XP = "//*[@role]";

using ElementTest = bool (*)(Node);
using DriverTest = bool (*)(Driver&, Node, const Doc&);
using DriverSelector = std::vector<Node> (*)(Driver&, const std::string&, const Doc&);
using PageTest = std::string (*)(Driver&, const std::string&, const Doc&);

// The row registrations of one run, in the fixed order.
class Rows {
 public:
  // The driver has to be made by make_shared, since its methods call shared_from_this to keep it
  // alive in the judges they return.
  explicit Rows(Crawl& c) : d_(std::make_shared<Driver>(c)) {}

  // Runs once per object, as it moves the results out at the end. To add a row, place it where its
  // id belongs in the order and give EXPECT an entry.
  Results build() {
    auto& D = *d_;
    // A second handle on the same driver: D serves calls made right here, while this shared_ptr is
    // copied into closures that may run after build has returned.
    auto driver = d_;
    // E, C, S and T fit plain function pointers to the signatures the driver takes. E drops the
    // document for tests that look at the element alone; the other three add the driver as first
    // argument.
    auto E = [](ElementTest f) -> Cond { return [f](Node e, const Doc&) { return f(e); }; };
    auto C = [driver](DriverTest f) -> Cond {
      return [driver, f](Node e, const Doc& d) { return f(*driver, e, d); };
    };
    auto S = [driver](DriverSelector f) -> Selector {
      return [driver, f](const std::string& u, const Doc& d) { return f(*driver, u, d); };
    };
    // The test returns a string and the lambda's declared return type turns it into an Answer.
    auto T = [driver](PageTest f) -> Judge {
      return [driver, f](const std::string& u, const Doc& d) -> Answer { return f(*driver, u, d); };
    };
    // Returns a copy of the list cached for the page, so the role rows walk the document once
    // between them. As a Selector it skips the pre-filter; a page without roles just gives an
    // empty list.
    auto roles_list = [driver](const std::string& u, const Doc& d) {
      return *driver->els(u, d, "role", ROLE_XP);
    };
    Cond noname = [driver](Node e, const Doc& d) { return driver->noname(e, d); };
    // Captures by reference, which holds only because the lambda is used inside build. What it
    // stores does not refer back to it: the arguments are moved into the judge.
    auto counted = [&](const char* id, std::variant<std::string, Selector> sel, Cond cond,
                       Label label, bool hidden = false) {
      put(id, D.over_pages(D.count(std::move(sel), std::move(cond), std::move(label), hidden)));
    };
    auto page = [&](const char* id, Judge j) { put(id, D.over_pages(std::move(j))); };
    // The id needs an entry in MERGED, as at() throws without one. An empty note leaves a flag
    // from the fallback at full strength.
    auto axe = [&](const char* id, Judge fallback, const std::string& note) {
      page(id, D.by_axe(MERGED.at(id), std::move(fallback), note));
    };

    // Uses the browser's stored link count and not an axe rule, so it goes through shown_links and
    // needs no entry in MERGED. The count of a[@href] judges pages without that figure.
    page("AC-001", D.shown_links(D.count(std::string("//a[@href]"), noname,
                                         "links without discernible text")));
    counted("AC-002", FIELDS, C(unlabelled_field), "form fields without a label");
    // The last argument of count makes it skip the elements in vis->dead in place of those in
    // vis->hid.
    axe("AC-005",
        D.count(std::string("//*[@aria-hidden='true']"), C(hidden_focus),
                "aria-hidden elements holding elements still reachable with Tab", true),
        HIDDEN_NOTE);
    for (const auto& [id, role] : {std::pair{"AC-007", "meter"}, {"AC-008", "progressbar"}}) {
      // The element's tag may differ from the role: AC-008 selects role progressbar and the tag
      // progress, AC-007 uses meter for both.
      std::string r = role;
      counted(id, D.with_role({r}, "//" + std::string(r == "meter" ? "meter" : "progress")),
              C(unnamed_range), r + " elements without an accessible name");
    }
    counted("AC-029", D.with_role({"dialog", "alertdialog"}, "//dialog"), C(lacks_aria_name),
            "dialog elements without an accessible name");
    counted("AC-031", D.with_role({"treeitem"}), noname,
            "treeitem elements without an accessible name");
    counted("AC-015", D.with_role({"tooltip"}), noname,
            "tooltip elements without an accessible name");
    // Shares its list with AC-046, AC-028, AC-009, AC-010 and AC-011; each of them applies another
    // test to the same elements.
    counted("AC-013", roles_list, E(bad_role_value), "invalid role values");
    counted("AC-046", roles_list, E(deprecated_role), "deprecated roles");
    // Rows on ARIA_EL must pass this very constant: count compares with it to use the cached list,
    // and needs_of reads it for the pre-filter.
    counted("AC-017", ARIA_EL, E(unknown_aria_attr), "elements with unknown aria-* attributes");
    counted("AC-018", std::string("//button"), noname, "buttons without discernible text");
    page("AC-020", T(refdup));
    // Reuses the outcome just stored, so both ids report the same finding. It must stay below the
    // AC-020 row, as the result of find is used without a test.
    put("PE-030", *find(r_, "AC-020"));
    counted("AC-021", FIELDS + " | //select", C(several_labels), "fields with 2 or more labels");
    // XPath 1.0 has no lower-case function, so translate maps the letters each word needs:
    // "SUBMIT" becomes "submit" and matches. The pre-filter sees only the tag input.
    counted("AC-023", INPUT_BUTTONS, noname, "input buttons without text");
    // Selection and test are split: the selector gathers elements that may not hold controls, and
    // nested decides whether one of them does.
    counted("AC-024", S(presentational_parents), C(nested),
            "controls holding another focusable control");
    counted("AC-025", S(img_role_elements), C(lacks_aria_name),
            "role=img elements without alternative text");
    counted("AC-026", std::string("//select"), noname,
            "select elements without an accessible name");
    counted("AC-027", S(svg_images), C(svg_untitled), "svg images without accessible text");
    counted("AC-030", D.with_role({"text"}), C(focusable_inside),
            "role=text elements with focusable descendants");
    counted("AC-032", S(header_cells), C(empty_header), "header cells with no text");
    counted("AC-034", FIELDS + " | //select", C(title_only_name),
            "fields named only by title or aria-describedby");
    // The empty note matters: where axe-core did not run the rule, a flag from landmarks_same
    // stands as a flag and is not lowered to review.
    axe("AC-035", T(landmarks_same), "");
    page("AC-036", zoom_test(2, 0));
    // Same judgment as AC-036 with other bounds: the minimum of 2 there is the floor here, so the
    // two ranges meet at 2.
    page("PE-057", zoom_test(5, 2));
    page("AC-037", T(skip));
    page("AC-039", T(same_name));
    counted("AC-045", std::string("//*[@aria-braillelabel] | //*[@aria-brailleroledescription]"),
            C(braille_only), "braille attributes without a non-braille equivalent");
    // An a with both aria-label and role matches the first and third alternatives, but an XPath
    // union is a set, so it is counted once.
    counted("AC-041",
            std::string("//a[@aria-label or @aria-labelledby] | //button[@aria-label or "
                        "@aria-labelledby] | //*[@aria-label or @aria-labelledby][@role]"),
            C(label_mismatch), "controls whose aria-label leaves out their visible text");
    counted("AC-028", roles_list, E(role_not_allowed),
            "elements given a role their HTML element does not allow");
    counted("AC-003", ARIA_EL, E(unsupported_aria_attr),
            "ARIA attributes their role does not support");
    counted("AC-044", ARIA_EL, E(conditional),
            // clang-format off
            "ARIA attributes used against their conditions (aria-checked that contradicts a native checkbox, tree attributes on a row outside a treegrid)");
    // clang-format on
    counted("AC-047", std::string("//*[@aria-label or @aria-labelledby]"), C(prohibited),
            "aria-label on elements whose role forbids a name, with no text to read instead");
    counted("AC-048", std::string("//details/summary"), noname, "summary elements without text");
    // The label is a function here because the wording depends on which elements failed; count
    // calls it with that list.
    counted("AC-049",
            std::string("//div[@onclick] | //span[@onclick] | //li[@onclick] | //img[@onclick] | "
                        "//td[@onclick]"),
            E(custom_click), LabelFn(click_label));
    page("AC-056", T(first_heading));
    counted("AC-064", S(region_elements), C(lacks_aria_name),
            "role=region without an accessible name");
    page("PE-033", T(dl));
    // With true at the end, elements in vis->hid are judged as well unless they are also in
    // vis->dead. PE-042 and PE-063 do the same.
    counted("PE-034", std::string("//dt | //dd"), E(loose_dt_dd), "dt or dd outside a dl", true);
    // titles_count takes no driver, so it does not fit T and gets a lambda of its own.
    page("PE-035", [](const std::string& u, const Doc& d) -> Answer { return titles_count(u, d); });
    page("PE-036", T(dup_ids));
    counted("PE-037", std::string("//iframe | //frame"), C(untitled_frame),
            "frames without a title");
    page("PE-038", refresh_test(0, 72000));
    // Differs from PE-038 only in its upper bound: infinity in place of 72000.
    page("PE-064", refresh_test(0, std::numeric_limits<double>::infinity()));
    counted("PE-040", std::string("//object[@data]"), C(object_no_alt),
            "object elements without alternative text");
    counted("PE-042", std::string("//body//*[@lang] | //body[@lang]"), E(bad_lang),
            "invalid lang values", true);
    counted("PE-043", AUTOCOMPLETE_XP, E(auto_bad), "invalid autocomplete values");
    page("PE-045", T(accesskeys_same));
    counted("PE-046", S(heading_elements), noname, "empty headings");
    page("PE-047", T(frame_titles_same));
    page("PE-048", T(levels));
    for (const auto& [id, role] :
         {std::pair{"PE-049", "banner"}, {"PE-051", "contentinfo"}, {"PE-052", "main"}}) {
      // The closure keeps its own string, so it does not depend on the loop variables when a page
      // is judged.
      std::string want = role;
      page(id, [driver, want](const std::string&, const Doc& d) -> Answer {
        return nested_landmark(*driver, d, want);
      });
    }
    for (const auto& [id, role] :
         {std::pair{"PE-053", "banner"}, {"PE-054", "contentinfo"}, {"PE-055", "main"}}) {
      std::string want = role;
      Judge many = [driver, want](const std::string&, const Doc& d) -> Answer {
        // lms supplies the landmarks of the wanted kind and only their number is passed on;
        // duplicate_count_text turns it into the answer.
        return duplicate_count_text(want, lms(*driver, d, want).size());
      };
      axe(id, std::move(many), COPIES_NOTE);
    }
    axe("PE-056", T(no_main), "");
    axe("PE-058", T(no_h1), "");
    counted("PE-061", std::string("//*[@scope]"), E(bad_scope),
            "scope attributes on a non-header cell or with an invalid value");
    // The XPath takes any tabindex and the test sorts them: "0" and "-1" are selected here but not
    // counted.
    counted("PE-062", std::string("//*[@tabindex]"), E(positive_tabindex),
            "elements with tabindex above 0");
    // The XPath has already decided, so the test accepts each element; count still leaves out the
    // skipped and the cut-off ones.
    counted("PE-063", std::string("//table[@summary]"), E([](Node) { return true; }),
            "tables with the obsolete summary attribute", true);
    counted("AC-004", named_roles(driver, {"button", "link", "menuitem"}), noname,
            "button, link or menuitem roles without an accessible name");
    counted("AC-006",
            named_roles(driver,
                        {"combobox", "listbox", "searchbox", "slider", "spinbutton", "textbox"}),
            C(unnamed_input_role), "input roles without an accessible name");
    counted("AC-014",
            named_roles(driver, {"checkbox", "menuitemcheckbox", "menuitemradio", "radio", "switch",
                                 "option"}),
            noname, "toggle roles without an accessible name");
    counted("AC-009", roles_list, C(required), "roles missing a required ARIA attribute");
    counted("AC-010", roles_list, C(kids_bad), "roles without their required children");
    counted("AC-011", roles_list, C(parent_bad), "roles outside their required parent");
    counted("AC-016", ARIA_EL, C(bad_aria_values),
            "ARIA attributes with invalid values or ids that do not exist");
    counted("AC-058", S(control_groups), C(group_bad), "groups of form controls without a name");
    page("AC-059", T(empty_sections));
    counted("AC-066", std::string("//th[@role]"), E(th_other_role),
            "header cells given another role");
    counted("HT-027", std::string("//*[@tabindex]"), E(focus_role),
            "focusable elements with no interactive role");
    page("PE-032", T(bypass));
    // The predicates ask only whether attributes exist: a video with autoplay and muted="false"
    // has a muted attribute and is left out. The missing controls are then found by no_controls.
    counted("PE-039",
            std::string("//audio[@autoplay][not(@muted)] | //video[@autoplay][not(@muted)]"),
            E(no_controls), "media playing on load without controls");
    counted("PE-044", std::string("//*[@style]"), E(spacing),
            "inline spacing locked with !important below the WCAG 1.4.12 values");
    counted("PE-059", D.with_role({"none", "presentation"}), E(focusable_presentational),
            "presentational elements that are focusable or carry global ARIA");
    // r_ is a member, so it would be copied without the move.
    return std::move(r_);
  }

 private:
  void put(const char* id, Outcome o) { store(r_, id, std::move(o)); }

  // Captures the driver and the two bounds by value and not this, since the judge may run when the
  // Rows object no longer exists.
  Judge zoom_test(double minimum, double floor) {
    return [driver = d_, minimum, floor](const std::string& u, const Doc& d) -> Answer {
      return zoom(*driver, u, d, minimum, floor);
    };
  }
  Judge refresh_test(double lo, double hi) {
    // The URL is not needed, so its parameter has no name; the signature must still be that of
    // Judge.
    return [driver = d_, lo, hi](const std::string&, const Doc& d) -> Answer {
      return refresh(*driver, d, lo, hi);
    };
  }

  std::shared_ptr<Driver> d_;
  Results r_;
};

Results run(Crawl& c) {
  // The temporary Rows ends with this statement. The outcomes stay usable because their judges
  // hold the driver; the crawl is held by reference and must outlive them.
  return Rows(c).build();
}

}  // namespace

// Holds exactly the ids that build registers through axe; a new row of that kind needs its pair
// here. The extern declaration in driver.h gives this const map the external linkage that one at
// namespace scope otherwise lacks.
const std::map<std::string, std::string> MERGED = {
    {"AC-005", "aria-hidden-focus"},
    {"AC-035", "landmark-unique"},
    {"PE-053", "landmark-no-duplicate-banner"},
    {"PE-054", "landmark-no-duplicate-contentinfo"},
    {"PE-055", "landmark-no-duplicate-main"},
    {"PE-056", "landmark-one-main"},
    {"PE-058", "page-has-heading-one"},
};

// Stands below both tables because objects of one file are initialised in the order they are
// defined.
const Group kGroup{EXPECT, SEVERITY, run};

}  // namespace zelto::checks::accessibility

// Placed outside the namespace, hence the fully qualified name.
ZELTO_CHECK_GROUP(zelto::checks::accessibility::kGroup)
