// doctype_mode against the rules of the HTML standard, with parse5's
// document mode as the reference, and the doctype check's evidence.
#include <gtest/gtest.h>

#include "audit/groups/markup_outline/markup_outline.h"
#include "node_reference.h"

namespace zelto::checks::markup_outline {
namespace {

// Tests doctype_mode, which sorts the text of a doctype into quirks, limited-quirks or no-quirks,
// and the evidence that the doctype check writes. pub() builds the doctypes with a public
// identifier; its with_sys flag keeps an absent system identifier apart from an empty one, as
// presence alone can change the mode. A fixed table comes first, then a comparison with parse5 run
// in node, skipped where that is not installed, and last the check itself on hand-made Scan
// records.
std::string pub(const std::string& id, const std::string& sys = "", bool with_sys = false) {
  std::string dt = "DOCTYPE html PUBLIC \"" + id + "\"";
  if (with_sys) dt += " \"" + sys + "\"";
  return dt;
}

// Upper-cases every character. The cast to unsigned char is needed because std::toupper is
// undefined for negative char values.
std::string upper_first(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

TEST(DoctypeMode, Table) {
  // HTML 4.01 Transitional shows the role of the system identifier: quirks without one,
  // limited-quirks with one. XHTML 1.0 Transitional is limited-quirks either way.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "quirks"},
      {"DOCTYPE html", "no-quirks"},
      {"doctype HTML", "no-quirks"},
      {"  DOCTYPE   html  ", "no-quirks"},
      {"DOCTYPE html SYSTEM \"about:legacy-compat\"", "no-quirks"},
      {"DOCTYPE html5", "quirks"},
      {"DOCTYPE svg", "quirks"},
      {"DOCTYPE", "quirks"},
      {"DOCTYPEhtml", "quirks"},
      {pub("-//W3C//DTD XHTML 1.0 Transitional//EN"), "limited-quirks"},
      {pub("-//w3c//dtd xhtml 1.0 transitional//en", "x", true), "limited-quirks"},
      {pub("-//W3C//DTD HTML 4.01 Transitional//EN"), "quirks"},
      {pub("-//W3C//DTD HTML 4.01 Transitional//EN", "http://www.w3.org/TR/html4/loose.dtd", true),
       "limited-quirks"},
      {pub("-//W3C//DTD HTML 4.01//EN", "http://www.w3.org/TR/html4/strict.dtd", true),
       "no-quirks"},
      {pub("HTML"), "quirks"},
      {pub("html"), "quirks"},
      {pub("x -//IETF//DTD HTML//"), "no-quirks"},  // a prefix later on does not count
      {pub("-//O'Reilly and Associates//DTD HTML 2.0//EN"), "quirks"},  // apostrophe inside
      {"DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN",
       "no-quirks"},  // unterminated
      {"DOCTYPE html SYSTEM \"http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd\"",
       "quirks"},
      {pub("-//W3O//DTD W3 HTML Strict 3.0//EN//"), "quirks"},
  };
  for (const auto& [dt, mode] : cases) EXPECT_EQ(doctype_mode(dt), mode) << dt;
  // Guards the table itself: a prefix lost in an edit would show here even when no row above uses
  // it.
  EXPECT_EQ(QUIRKS_PUBLIC.size(), 55u);
}

// Every prefix of the standard's tables, as it stands and upper-cased,
// and the two HTML 4.01 prefixes with and without a system identifier.
TEST(DoctypeMode, AgreesWithParse5OnEveryPrefixOfTheTables) {
  std::vector<std::string> dts;
  // Pointers, so that the three tables are walked without being copied.
  for (const auto* table : {&QUIRKS_PUBLIC, &LIMITED_PUBLIC, &HTML401_LOOSE}) {
    for (const auto& p : *table) {
      // Three doctypes for each prefix: followed by more text, upper-cased, and with a system
      // identifier, which matters for the HTML 4.01 pair.
      dts.push_back(pub(p + "EN"));
      dts.push_back(pub(upper_first(p)));
      dts.push_back(pub(p, "http://example.test/x.dtd", true));
    }
  }
  dts.push_back("DOCTYPE html");
  dts.push_back(
      "DOCTYPE html SYSTEM \"http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd\"");
  dts.push_back(pub("-//W3C//DTD HTML 4.01//EN", "http://www.w3.org/TR/html4/strict.dtd", true));
  // The whole list goes to node in one call, and the answers are matched to the doctypes by
  // position.
  auto reference = testing::node_reference("doctype_mode.js", "parse5", Json(dts));
  if (!reference)
    GTEST_SKIP() << "node with parse5 (tests/audit/groups/markup_outline/node) is not installed";
  // Must hold before the loop, which indexes both lists with the same i.
  ASSERT_EQ(reference->size(), dts.size());
  for (std::size_t i = 0; i < dts.size(); ++i) {
    EXPECT_EQ(doctype_mode(dts[i]), (*reference)[i].get<std::string>()) << dts[i];
  }
}

TEST(DoctypeCheck, Evidence) {
  // first_thing is what the page starts with: "doctype" when the doctype leads, otherwise the tag
  // or text that came before it.
  auto scan = [](std::string doctype, std::string first) {
    Scan s;
    s.doctype = std::move(doctype);
    s.first_thing = std::move(first);
    return s;
  };
  // Long enough to be cut: the evidence keeps 60 characters of the doctype, here the 8 of "DOCTYPE
  // " and 52 of the x's. The XHTML doctype above it in the table is exactly 60 long and stays
  // whole.
  const std::string long_id(70, 'x');
  const std::vector<std::pair<Scan, std::string>> cases = {
      {scan("", "html"), "no doctype"},
      {scan("DOCTYPE html", "doctype"), ""},
      {scan("DOCTYPE html", "p"), "doctype after <p>, which the browser ignores: quirks mode"},
      {scan("DOCTYPE html", "text"), "doctype after text, which the browser ignores: quirks mode"},
      {scan(pub("-//W3C//DTD XHTML 1.0 Transitional//EN"), "doctype"),
       "doctype puts the page in limited-quirks mode: <!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML "
       "1.0 Transitional//EN\">"},
      {scan("DOCTYPE " + long_id, "doctype"),
       "doctype puts the page in quirks mode: <!DOCTYPE " + long_id.substr(0, 52) + ">"},
  };
  for (const auto& [s, e] : cases) EXPECT_EQ(doctype("u", s).evidence, e) << s.doctype;
}

}  // namespace
}  // namespace zelto::checks::markup_outline
