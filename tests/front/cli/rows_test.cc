// Rows on the terminal and in files, and the row selection of the read
// subcommands over a crawl's data.
#include <gtest/gtest.h>

#include <sstream>

#include "front/cli/commands.h"

namespace zelto::cli {
namespace {

// Takes the width as an argument rather than from the terminal, so the expected tables come out
// the same wherever the tests run.
std::string table_text(const Cols& cols, const Json& rows, int width) {
  std::ostringstream s;
  table_at(cols, rows, s, width);
  return s.str();
}

// Goes through emit, which picks the layout from fmt ("json", "csv" or "table"). Unlike table_text
// it passes no width, so exact table text is compared through table_text instead.
std::string emitted(const Json& rows, const Cols& cols, const char* fmt) {
  std::ostringstream s;
  emit(rows, cols, fmt, s);
  return s.str();
}

// With no rows the headings and rule are still printed, each column as wide as its heading.
TEST(Table, HeadingsRulesAndAlignment) {
  EXPECT_EQ(table_text(cols_of("pages"), Json::array(), 160),
            "Address  Status  Content type  Bytes  Inlinks  Title\n"
            "-------  ------  ------------  -----  -------  -----\n");
  // The row has no title on purpose: the missing cell prints as nothing and the line ends right
  // after the inlinks, without trailing spaces. The size gains a thousands comma, so "12,345"
  // widens Bytes from 5 to 6, and numbers sit at the right of their column.
  Json row = {{"url", "http://a.test/page/"},
              {"status", 200},
              {"content_type", "text/html"},
              {"size", 12345},
              {"inlinks", 3}};
  std::string text = table_text(cols_of("pages"), Json::array({row}), 160);
  EXPECT_EQ(text,
            "Address              Status  Content type   Bytes  Inlinks  Title\n"
            "-------------------  ------  ------------  ------  -------  -----\n"
            "http://a.test/page/     200  text/html     12,345        3\n");
}

TEST(Table, NarrowsTheWidestColumnsToTwelve) {
  Cols cols = {{"a", "A", 0}, {"b", "B", 0}, {"c", "C", 0}};
  // Two gaps of two spaces leave 36 of the 40 columns. The cells need 30 + 20 + 5 = 55, so 19 must
  // go: the first column comes down to 20 like the second, then the remaining 9 are split 5 and 4.
  // The short third column loses nothing.
  Json row = {{"a", std::string(30, 'x')}, {"b", std::string(20, 'y')}, {"c", "zzzzz"}};
  std::string text = table_text(cols, Json::array({row}), 40);
  // Widths 15, 16 and 5 (room 36): the first column shows 14 characters and a cut mark.
  EXPECT_NE(text.find(std::string(14, 'x') + "\u2026  " + std::string(15, 'y') + "\u2026  zzzzz"),
            std::string::npos)
      << text;
  // Twelve is the floor even when the table then overflows: 12 + 2 + 12 = 26 columns are printed
  // though only 20 were asked for. A cut cell shows 11 characters, since the mark takes the
  // twelfth place.
  Cols two = {{"a", "A", 0}, {"b", "B", 0}};
  Json wide = {{"a", std::string(40, 'a')}, {"b", std::string(40, 'b')}};
  std::string narrow = table_text(two, Json::array({wide}), 20);
  EXPECT_NE(narrow.find(std::string(11, 'a') + "\u2026  " + std::string(11, 'b') + "\u2026\n"),
            std::string::npos);
  // A long heading is cut by the same rule as a cell: its 24 characters become 11 and the mark,
  // the space after "pages" being the eleventh.
  Cols heading = {{"p", "HTML pages (200) of URLs", 1}, {"q", "Q", 0}};
  Json long_cell = {{"p", std::string(30, '1')}, {"q", std::string(30, 'q')}};
  std::string cut = table_text(heading, Json::array({long_cell}), 26);
  EXPECT_EQ(cut.substr(0, cut.find('\n')), "HTML pages \u2026  Q");
  // Cells of exactly 12 characters fill the narrowed column, so no cut mark may replace their last
  // character. The newline straight after the last q shows that.
  Json exact = {{"p", std::string(12, '1')}, {"q", std::string(12, 'q')}};
  std::string whole = table_text(heading, Json::array({exact}), 26);
  EXPECT_NE(whole.find(std::string(12, 'q') + "\n"), std::string::npos);
}

TEST(Table, CrawledTextCannotSteerTheTerminal) {
  // The title mixes escape sequences, a line break, a bell and U+009B, the single-character form
  // of ESC [. The literal is split before "end" because a hex escape would otherwise swallow the
  // letter e as another digit.
  Json row = {{"url", "http://a.test/"},
              {"title",
               "Red \x1b[31mtitle\x1b[0m\r\n\x07 \xC2\x9B"
               "end"}};
  std::string text = table_text(cols_of("pages"), Json::array({row}), 200);
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.find("\xC2\x9B"), std::string::npos);
  // Only the control characters go; the printable rest of a sequence, such as "[31m", stays as
  // harmless text. The line break, bell and space between "[0m" and "end" come out as one space,
  // which keeps the row on one line.
  EXPECT_NE(text.find("Red [31mtitle[0m end"), std::string::npos) << text;
}

TEST(Emit, JsonLayout) {
  // An empty array stays on one line, while a filled one is indented by one space a level. Keys
  // keep the order in which the row was built.
  EXPECT_EQ(emitted(Json::array(), cols_of("pages"), "json"), "[]\n");
  EXPECT_EQ(emitted(Json::array({{{"url", "u"}, {"status", 200}}}), cols_of("pages"), "json"),
            "[\n {\n  \"url\": \"u\",\n  \"status\": 200\n }\n]\n");
  // Letters outside ASCII are written as they are, control characters are escaped, and a whole
  // floating-point number keeps its ".0".
  EXPECT_EQ(emitted(Json::array({{{"t", "\u00e9\x01"}, {"r", 3.0}}}), cols_of("pages"), "json"),
            "[\n {\n  \"t\": \"\u00e9\\u0001\",\n  \"r\": 3.0\n }\n]\n");
}

// Written row by row, a listing is the text the whole array gives.
TEST(Emit, StreamedRowsAreTheTextOfTheWholeArray) {
  // The tables cover what a row-by-row writer could get wrong: no rows at all, a single row
  // without separators, and several rows with nested values, nulls, missing keys, a key outside
  // the columns and a cell that needs the formula guard.
  const Json tables[] = {
      Json::array(),
      Json::array({Json{{"check_id", "a"}, {"url", "http://x.test/"}, {"severity", "fail"}}}),
      Json::array({Json{{"check_id", "a"}, {"evidence", Json{{"n", 2}, {"list", {1, "é"}}}}},
                   Json{{"url", "=cmd|' /C calc'!A0"}, {"evidence", nullptr}},
                   Json{{"check_id", "b"}, {"type", "Fix"}, {"extra", "line\nbreak"}}}),
  };
  // One indented layout, the default one and the compact one, because brackets and separators
  // between rows differ in each.
  const DumpOptions layouts[] = {{.indent = 1, .ensure_ascii = false}, {}, {.compact = true}};
  for (const Json& rows : tables) {
    SCOPED_TRACE(dumps(rows));
    std::ostringstream csv;
    rows::CsvStream stream(cols_of("findings"), csv);
    for (const Json& row : rows) stream.add(row);
    // The text is compared only after finish, so whatever closes the listing is part of it, also
    // when no row was added.
    stream.finish();
    EXPECT_EQ(csv.str(), emitted(rows, cols_of("findings"), "csv"));
    EXPECT_EQ(stream.rows(), static_cast<long long>(rows.size()));
    for (const DumpOptions& layout : layouts) {
      std::ostringstream json;
      rows::JsonStream out(json, layout);
      for (const Json& row : rows) out.add(row);
      out.finish();
      EXPECT_EQ(json.str(), dumps(rows, layout));
    }
  }
}

TEST(Emit, CsvFieldsQuotingAndFormulaGuard) {
  EXPECT_EQ(emitted(Json::array(), cols_of("findings"), "csv"), "check_id,type,url,evidence\r\n");
  // Covers the cell rules: a boolean prints as True, null and missing keys both give an empty
  // field, and "extra" is dropped because it is no column. Text starting with =, @ or + gets a
  // leading apostrophe. A leading minus is guarded only if the text is not a number: "-12.5"
  // stays, "-2+3+cmd|x" does not.
  Json rows = Json::array({
      {{"url", "u1"},
       {"status", 200},
       {"content_type", "text/html"},
       {"size", 1.5},
       {"inlinks", true},
       {"title", "Tea, black"},
       {"depth", 2}},
      {{"url", "u2"}, {"status", nullptr}, {"extra", "lost"}, {"title", "say \"hi\"\nthere"}},
      {{"url", "u3"}, {"title", "=HYPERLINK(\"x\")"}, {"size", -5}, {"content_type", "-12.5"}},
      {{"url", "@cmd"}, {"title", "+SUM(A1)"}, {"content_type", "-2+3+cmd|x"}},
  });
  // Records end in CR LF, while a line break inside a quoted cell stays a bare LF. The apostrophe
  // goes inside the quotes, as part of the cell. Depth is a column here although the table
  // headings of pages leave it out.
  EXPECT_EQ(emitted(rows, cols_of("pages"), "csv"),
            "url,status,content_type,size,inlinks,title,depth\r\n"
            "u1,200,text/html,1.5,True,\"Tea, black\",2\r\n"
            "u2,,,,,\"say \"\"hi\"\"\nthere\",\r\n"
            "u3,,-12.5,-5,,\"'=HYPERLINK(\"\"x\"\")\",\r\n"
            "'@cmd,,'-2+3+cmd|x,,,'+SUM(A1),\r\n");
  std::string table = emitted(rows, cols_of("pages"), "table");
  EXPECT_EQ(table.substr(0, 7), "Address");
}

// Built anew on each call. The oddities are needed by the tests: ON-037 is listed twice with
// different titles and counts, it has two findings on /gone and one on a URL that is not among the
// pages, and XX-9 has a finding but no entry in checks.
Json crawl_data() {
  return {
      {"pages",
       Json::array({
           {{"url", "http://a.test/"},
            {"status", 200},
            {"content_type", "text/html"},
            {"title", "Home"}},
           {{"url", "http://a.test/old"}, {"status", 301}, {"content_type", ""}},
           {{"url", "http://a.test/gone"},
            {"status", 404},
            {"content_type", "text/html; charset=utf-8"}},
           {{"url", "http://a.test/img.png"}, {"status", 200}, {"content_type", "image/png"}},
       })},
      {"checks",
       Json::array({
           {{"check_id", "ON-037"}, {"title", "Thin"}, {"pages_judged", 3}, {"not_checkable", 0}},
           {{"check_id", "IN-001"}, {"title", "Old"}, {"pages_judged", 1}, {"not_checkable", 2}},
           {{"check_id", "ON-037"},
            {"title", "Thin pages"},
            {"pages_judged", 4},
            {"not_checkable", 0}},
       })},
      {"findings", Json::array({
                       {{"check_id", "ON-037"},
                        {"url", "http://a.test/gone"},
                        {"evidence", "first"},
                        {"severity", "fail"}},
                       {{"check_id", "ON-037"},
                        {"url", "http://a.test/elsewhere"},
                        {"evidence", "e"},
                        {"severity", "fail"}},
                       {{"check_id", "ON-037"},
                        {"url", "http://a.test/gone"},
                        {"evidence", "second"},
                        {"severity", "fail"}},
                       {{"check_id", "IN-001"},
                        {"url", "http://a.test/"},
                        {"evidence", "say \"x\""},
                        {"severity", "advisory"}},
                       {{"check_id", "XX-9"},
                        {"url", "http://a.test/"},
                        {"evidence", "o"},
                        {"severity", "optional"}},
                   })},
      {"tickets",
       Json::array({{{"state", "open"}, {"severity", "fail"}, {"check_id", "ON-037"}},
                    {{"state", "closed"}, {"severity", "review"}, {"check_id", "IN-001"}}})},
  };
}

// Reads one text field of each selected row in order, so a comparison checks both the choice and
// the order of rows. A row without the key gives an empty string.
std::vector<std::string> urls(const Selection& s, const char* key = "url") {
  std::vector<std::string> out;
  for (const Json& r : s.rows) out.push_back(r.value(key, std::string()));
  return out;
}

TEST(Select, Pages) {
  Json crawl = {{"run", "a.test-1"}, {"label", "Crawl of a.test"}};
  Args a = {{"crawl", "a.test"}};
  Selection all = select_rows("pages", a, crawl, crawl_data());
  EXPECT_EQ(all.total, 4);
  EXPECT_EQ(all.label, "URLs with a response");
  // The status is a pattern matched against the whole status text, with X standing for a digit:
  // 3XX takes in 301.
  a["status"] = "3XX";
  EXPECT_EQ(urls(select_rows("pages", a, crawl, crawl_data())),
            (std::vector<std::string>{"http://a.test/old"}));
  a["status"] = "200,404";  // a list keeps nothing
  EXPECT_TRUE(select_rows("pages", a, crawl, crawl_data()).rows.empty());
  // An unclosed bracket is no valid pattern; that ends the command with Exit instead of looking
  // like a selection that found nothing.
  a["status"] = "[";
  EXPECT_THROW(select_rows("pages", a, crawl, crawl_data()), Exit);
  a.erase("status");
  // The type counts without its parameters, so "text/html; charset=utf-8" is kept, and the status
  // plays no part: the 404 page stays.
  a["html"] = true;
  EXPECT_EQ(urls(select_rows("pages", a, crawl, crawl_data())),
            (std::vector<std::string>{"http://a.test/", "http://a.test/gone"}));
  a["html"] = false;
  // Rows now come from the findings of the check, one for each URL: /gone keeps the place of its
  // first finding but shows the evidence of its last. /elsewhere has a row though it is no stored
  // page. The label's title is from the later of the two ON-037 entries.
  a["check"] = "ON-037";
  Selection c = select_rows("pages", a, crawl, crawl_data());
  EXPECT_EQ(urls(c), (std::vector<std::string>{"http://a.test/gone", "http://a.test/elsewhere"}));
  EXPECT_EQ(urls(c, "evidence"), (std::vector<std::string>{"second", "e"}));
  EXPECT_EQ(c.total, 4);
  EXPECT_EQ(c.label, "pages ON-037 judged (Thin pages)");
  EXPECT_EQ(c.cols.back().key, "evidence");
  a["status"] = ".one";  // a page without a status reads "None"
  EXPECT_EQ(urls(select_rows("pages", a, crawl, crawl_data())),
            (std::vector<std::string>{"http://a.test/elsewhere"}));
  a.erase("status");
  a["check"] = "NO-1";
  // Caught by hand because the message matters too: it names the run folder a.test-1, not the
  // "a.test" that was typed. ADD_FAILURE keeps the test from passing when nothing is thrown.
  try {
    select_rows("pages", a, crawl, crawl_data());
    ADD_FAILURE();
  } catch (const Exit& e) {
    EXPECT_EQ(e.message,
              "no check NO-1 on this crawl; `zelto findings a.test-1 --checks` lists them");
  }
}

TEST(Select, FindingsTicketsAndSearch) {
  Json crawl = {{"run", "r"}, {"label", "L"}};
  Args a = {{"crawl", "r"}};
  Selection f = select_rows("findings", a, crawl, crawl_data());
  // The type is derived from the stored severity: fail reads Fix, advisory reads Review and
  // optional reads Optional.
  EXPECT_EQ(urls(f, "type"), (std::vector<std::string>{"Fix", "Fix", "Fix", "Review", "Optional"}));
  EXPECT_EQ(f.total, 5);
  a["type"] = "review";
  EXPECT_EQ(select_rows("findings", a, crawl, crawl_data()).rows.size(), 1u);
  a["type"] = "fix";
  a["check"] = "ON-037";
  // Findings are not merged by URL as they are for pages, so both findings on /gone count.
  EXPECT_EQ(select_rows("findings", a, crawl, crawl_data()).rows.size(), 3u);
  // The type and check filters are still set, yet the listing shows IN-001 as well: it does not
  // heed them. The two ON-037 entries become one row with the later title and judged count, and
  // XX-9, known only from a finding, gets no row.
  a["checks"] = true;
  Selection listing = select_rows("findings", a, crawl, crawl_data());
  EXPECT_EQ(listing.rows, Json::array({
                              {{"check_id", "ON-037"},
                               {"title", "Thin pages"},
                               {"findings", 3},
                               {"judged", 4},
                               {"not_checkable", 0}},
                              {{"check_id", "IN-001"},
                               {"title", "Old"},
                               {"findings", 1},
                               {"judged", 1},
                               {"not_checkable", 2}},
                          }));
  EXPECT_EQ(listing.label, "checks");

  // The search runs over the JSON text of a row and ignores case, so a quote must be typed with
  // its backslash to be found.
  Args s = {{"crawl", "r"}, {"search", "say \\\"X"}};
  EXPECT_EQ(select_rows("findings", s, crawl, crawl_data()).rows.size(), 1u);
  s["search"] = "say \"x";  // the JSON text holds the escaped quote only
  EXPECT_EQ(select_rows("findings", s, crawl, crawl_data()).rows.size(), 0u);
  // Keys are part of the searched text, so "URL" matches every page through its key "url".
  s["search"] = "URL";
  EXPECT_EQ(select_rows("pages", s, crawl, crawl_data()).rows.size(), 4u);

  // Only the open ticket is kept, while the total still counts both. Its severity is reworded from
  // fail to Fix, as for findings.
  Args t = {{"crawl", "r"}, {"open", true}};
  Selection tickets = select_rows("tickets", t, crawl, crawl_data());
  EXPECT_EQ(tickets.rows.size(), 1u);
  EXPECT_EQ(tickets.rows[0]["severity"], "Fix");
  EXPECT_EQ(tickets.total, 2);
  // Data without an "alerts" key gives an empty selection with its usual label, not an error.
  Json empty = {{"pages", Json::array()}};
  Selection alerts = select_rows("alerts", t, crawl, empty);
  EXPECT_TRUE(alerts.rows.empty());
  EXPECT_EQ(alerts.label, "alert events");
}

}  // namespace
}  // namespace zelto::cli
