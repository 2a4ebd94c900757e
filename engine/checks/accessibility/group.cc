// The accessibility group: EXPECT, SEVERITY and run, which registers the 78
// check ids in their fixed order.
//
// Rows built here in full: the element counts that need only an XPath or
// role selector and the no-name test, and every axe-core verdict stored for
// an audited page. The other rows need element tests and page judgments
// that are not built yet; until they are, they answer every page as not
// checkable with a basis that says so, never a clean result.
#include "checks/accessibility/driver.h"

namespace zelto::checks::accessibility {

namespace {

// Holds the same 78 ids that build registers, in another order; the order of registration is set
// by build alone.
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
const std::string COPIES_NOTE =
    "judged on the HTML only: a style sheet may hide all but one of them, as sites do with a "
    "desktop and a phone copy";

// Why a row is not checkable yet.
const std::string NOT_YET =
    "not checkable yet: the test of the markup behind this check is not built in this version";
// The basis for rows made by the axe helper. Unlike NOT_YET, which covers a whole row, it leaves
// room for pages that do have a stored verdict.
const std::string AXE_ONLY =
    "judged only where the stored axe-core audit ran its rule; other pages are not checkable "
    "yet: the test of the markup behind this check is not built in this version";

// The input buttons of AC-023 and the form fields of AC-002, AC-021, AC-034.
const std::string INPUT_BUTTONS =
    "//input[translate(@type,'BUTON','buton')='button' or "
    "translate(@type,'SUBMIT','submit')='submit' or translate(@type,'REST','rest')='reset']";

// The row registrations of one run, in the fixed order.
class Rows {
 public:
  // The driver is shared because the no-name condition made in build keeps its own pointer to it
  // and may be held by outcomes after this object is gone.
  explicit Rows(Crawl& c) : d_(std::make_shared<Driver>(c)) {}

  // Registers every row in the order of the statements below, through four helpers: counted for
  // element counts, axe for stored axe-core verdicts, later for rows without a test, and put,
  // which the other three use. Call it once per object, since the results are moved out at the
  // end.
  Results build() {
    auto& D = *d_;
    auto driver = d_;
    // Captures the shared pointer by value, not the local reference D, so the driver lives as long
    // as any copy of this condition.
    Cond noname = [driver](Node e, const Doc& d) { return driver->noname(e, d); };
    // Counts the elements that sel picks and that noname finds without a name. sel is either an
    // XPath text or a role selector from with_role; noname is copied into each count, so all these
    // rows share one driver.
    auto counted = [&](const char* id, std::variant<std::string, Selector> sel,
                       const std::string& label) {
      put(id, D.over_pages(D.count(std::move(sel), noname, label)));
    };
    // Joins a check to its axe-core rule through MERGED; for AC-005 that is aria-hidden-focus. at
    // throws for an id without an entry, so add the entry there before registering a row here. The
    // fallback answers that the page can't be judged, so a page without a verdict is not counted
    // as a pass.
    auto axe = [&](const char* id, const std::string& note) {
      const std::string& rule = MERGED.at(id);
      Judge fallback = [](const std::string&, const Doc&) { return Answer::cant(); };
      auto judge = D.by_axe(rule, std::move(fallback), note);
      put(id, D.over_pages(std::move(judge), AXE_ONLY));
    };
    auto later = [&](const char* id) { put(id, D.not_yet(NOT_YET)); };

    counted("AC-001", std::string("//a[@href]"), "links without discernible text");
    later("AC-002");
    axe("AC-005", HIDDEN_NOTE);
    later("AC-007");
    later("AC-008");
    later("AC-029");
    counted("AC-031", D.with_role({"treeitem"}), "treeitem elements without an accessible name");
    counted("AC-015", D.with_role({"tooltip"}), "tooltip elements without an accessible name");
    later("AC-013");
    later("AC-046");
    later("AC-017");
    counted("AC-018", std::string("//button"), "buttons without discernible text");
    later("AC-020");
    // PE-030 asks the same question as AC-020 and takes a copy of its outcome. The stored row is
    // read here, so AC-020 has to be registered first.
    put("PE-030", *find(r_, "AC-020"));
    later("AC-021");
    // The XPath folds only the letters each type word needs: translate with REST turns RESET into
    // reset. An input without a type attribute is not picked.
    counted("AC-023", INPUT_BUTTONS, "input buttons without text");
    later("AC-024");
    later("AC-025");
    counted("AC-026", std::string("//select"), "select elements without an accessible name");
    for (const char* id : {"AC-027", "AC-030", "AC-032", "AC-034"}) later(id);
    axe("AC-035", "");
    for (const char* id : {"AC-036", "PE-057", "AC-037", "AC-039", "AC-045", "AC-041", "AC-028",
                           "AC-003", "AC-044", "AC-047"}) {
      later(id);
    }
    // Only a summary that is a direct child of a details element is counted.
    counted("AC-048", std::string("//details/summary"), "summary elements without text");
    for (const char* id : {"AC-049", "AC-056", "AC-064", "PE-033", "PE-034", "PE-035", "PE-036",
                           "PE-037", "PE-038", "PE-064", "PE-040", "PE-042", "PE-043", "PE-045",
                           "PE-046", "PE-047", "PE-048", "PE-049", "PE-051", "PE-052"}) {
      later(id);
    }
    // The next three rows judge repeated landmarks, hence the shared note about hidden copies.
    // PE-056 and PE-058 ask for presence instead and don't take it.
    axe("PE-053", COPIES_NOTE);
    axe("PE-054", COPIES_NOTE);
    axe("PE-055", COPIES_NOTE);
    axe("PE-056", "");
    axe("PE-058", "");
    for (const char* id : {"PE-061", "PE-062", "PE-063", "AC-004", "AC-006", "AC-014", "AC-009",
                           "AC-010", "AC-011", "AC-016", "AC-058", "AC-059", "AC-066", "HT-027",
                           "PE-032", "PE-039", "PE-044", "PE-059"}) {
      later(id);
    }
    // Moving leaves r_ without its rows, so nothing may read it after this.
    return std::move(r_);
  }

 private:
  void put(const char* id, Outcome o) { store(r_, id, std::move(o)); }

  std::shared_ptr<Driver> d_;
  Results r_;
};

// The Rows object is a temporary that ends with this statement; what the outcomes still need of
// the driver is kept by the shared pointer in their conditions.
Results run(Crawl& c) {
  return Rows(c).build();
}

}  // namespace

// From check id to the axe-core rule whose verdict answers it. Each rule here must also stand in
// AXE_RULES of the page audit, which runs no rule outside that list; otherwise no verdict would
// come from it. Keep an entry for every id passed to the axe helper.
const std::map<std::string, std::string> MERGED = {
    {"AC-005", "aria-hidden-focus"},
    {"AC-035", "landmark-unique"},
    {"PE-053", "landmark-no-duplicate-banner"},
    {"PE-054", "landmark-no-duplicate-contentinfo"},
    {"PE-055", "landmark-no-duplicate-main"},
    {"PE-056", "landmark-one-main"},
    {"PE-058", "page-has-heading-one"},
};

// Stands after EXPECT and SEVERITY because objects in one source file are initialised in the order
// of their definitions.
const Group kGroup{EXPECT, SEVERITY, run};

}  // namespace zelto::checks::accessibility

ZELTO_CHECK_GROUP(zelto::checks::accessibility::kGroup)
