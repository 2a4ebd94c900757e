// The HTML Pages workbook: its rules as tables, and whole workbooks built
// from hand-made runs by the command line, read back with openpyxl
// (Debian's python3-openpyxl) and unzipped to look at the sheet's XML.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "core/files.h"
#include "run_folder.h"
#include "zelto_xlsx/zelto_xlsx.h"

namespace zelto::xlsx {
namespace {

namespace fs = std::filesystem;
using pack::testing::RunFolder;

// Runs the zelto_xlsx command on small run folders and checks the workbook it writes, its output
// and its exit status. HtmlWorkbook fills a run folder before each of its tests; xlsx() builds the
// shell line, run_cmd() runs it and collects the result, and read_back() turns the file into JSON
// through a Python script. The XlsxRules tests skip all that and call the rule functions directly.
// The workbook tests need the engine folder named here, python3 with openpyxl and, for one of
// them, soffice.
const fs::path kEngine = ZELTO_ENGINE_DIR;

// Makes one shell word of any text. Within single quotes only the quote itself is special, so it
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

struct Ran {
  // Stays -1 unless the command exits by itself, so a command killed by a signal cannot pass for
  // exit status 0.
  int status = -1;
  std::string out, err;
};

// Runs cmd through the shell. popen hands back only standard output, so standard error goes to
// err_file and is read afterwards. The redirection is added at the end and covers only the last
// command in cmd, so pass a single command.
Ran run_cmd(const std::string& cmd, const fs::path& err_file) {
  Ran r;
  FILE* p = popen((cmd + " 2>" + quote(err_file.string())).c_str(), "r");
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // Waits for the command to end, and so must come before err_file is read, which could otherwise
  // be incomplete. The loop above has already emptied the pipe, so the command cannot hang on a
  // full one.
  int st = pclose(p);
  // pclose returns a wait status, not the exit code: an exit with 3 has to be unpacked to give 3.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  try_read_file(err_file, r.err);
  return r;
}

// Both caps are removed from the inherited environment first, so a value set on the machine cannot
// change a result; env is placed after that and can set one again. Downloads are pointed at dir/dl
// to stay out of the real folder. args and env enter the shell line as they are, so callers quote
// their paths. dir must exist, because stderr.txt is written there.
Ran xlsx(const std::string& args, const fs::path& dir, const std::string& env = "") {
  return run_cmd("env -u ZELTO_XLSX_HTML_CAP -u ZELTO_XLSX_CAP " + env + " ZELTO_HOME=" +
                     quote(kEngine.string()) + " ZELTO_DOWNLOADS=" + quote((dir / "dl").string()) +
                     " " + quote((kEngine / "app" / "bridge").string()) + " -m zelto_xlsx " + args,
                 dir / "stderr.txt");
}

// openpyxl's view of a workbook as JSON: per sheet its rows (values), the
// hyperlinks, the freeze pane, the conditional formats and the cell types.
Json read_back(const fs::path& file) {
  // Rows, types, links and rules come from the first sheet alone, while formulas are counted in
  // the raw XML of all sheets. The cell types are needed because openpyxl returns a formula as its
  // text: a value of "=1+1" looks the same whether the cell holds text or a formula.
  std::string script =
      "import json, sys, zipfile, openpyxl\n"
      "wb = openpyxl.load_workbook(sys.argv[1])\n"
      "out = {'sheets': wb.sheetnames}\n"
      "ws = wb[wb.sheetnames[0]]\n"
      "out['rows'] = [[c.value for c in row] for row in ws.iter_rows()]\n"
      "out['types'] = [[c.data_type for c in row] for row in ws.iter_rows()]\n"
      "out['links'] = {c.coordinate: c.hyperlink.target for row in ws.iter_rows() for c in row "
      "if c.hyperlink}\n"
      "out['freeze'] = ws.freeze_panes\n"
      "out['filter'] = ws.auto_filter.ref\n"
      "out['rules'] = sorted(str(r.sqref) + ' ' + str(x.type) + ' ' + str(x.formula) "
      "for r in ws.conditional_formatting for x in r.rules)\n"
      "out['tab'] = ws.sheet_properties.tabColor.rgb if ws.sheet_properties.tabColor else None\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "out['formulas'] = sum(z.read(n).count(b'<f>') for n in z.namelist() if "
      "n.startswith('xl/worksheets/'))\n"
      "print(json.dumps(out))\n";
  fs::path py = file.parent_path() / "read_back.py";
  // The unnamed stream is closed at the end of this statement, so the script is complete on disk
  // before Python starts.
  std::ofstream(py) << script;
  Ran r = run_cmd("/usr/bin/python3 " + quote(py.string()) + " " + quote(file.string()),
                  file.parent_path() / "py-stderr.txt");
  // ASSERT_EQ needs a function that returns void, so a failure is only recorded here and the
  // parsing below still runs.
  EXPECT_EQ(r.status, 0) << r.err;
  return Json::parse(r.out);
}

TEST(XlsxRules, WholeNumbersAsTheSheetReadsThem) {
  // Numbers are cut toward zero (12.9 gives 12, -3.7 gives -3). Text becomes a number only if it
  // is a whole one, with spaces and a sign allowed; "4.5" and "word" come back unchanged, and
  // empty text becomes null.
  const std::pair<Json, Json> cases[] = {
      {7, 7},        {12.9, 12},         {-3.7, -3}, {" -42 ", -42},   {"4.5", "4.5"},
      {"", nullptr}, {nullptr, nullptr}, {true, 1},  {"word", "word"}, {"+5", 5}};
  for (const auto& [in, want] : cases) EXPECT_EQ(to_int(in), want) << dumps(in);
}

// A noindex in any letter case is named before the canonical is looked at. The canonical may
// differ from the URL by a trailing slash, but not by letter case or scheme, and "/a" is not
// resolved against the page, so it counts as another address.
TEST(XlsxRules, IndexabilityWords) {
  struct Case {
    const char* robots;
    const char* canonical;
    const char* want;
  } cases[] = {
      {"NOINDEX, FOLLOW", "", "No: noindex"},
      {"noindex", "https://other.test/", "No: noindex"},
      {"none", "", "Yes"},
      {"", "https://shop.test/a/", "Yes"},
      {"", "https://shop.test/A", "No: canonicalized"},
      {"", "http://shop.test/a", "No: canonicalized"},
      {"", "/a", "No: canonicalized"},
  };
  for (const auto& c : cases) {
    Json p{{"url", "https://shop.test/a"}, {"robots", c.robots}, {"canonical", c.canonical}};
    EXPECT_EQ(indexable(p), c.want) << c.robots << " " << c.canonical;
  }
}

TEST(XlsxRules, SiteTextAndFileNames) {
  EXPECT_EQ(site_text("https://shop.test:8443/de/"), "shop.test:8443/de");
  EXPECT_EQ(site_text(nullptr), "");
  // The scheme is removed inside the text too, not just at its start, and the closing slash goes
  // with it.
  EXPECT_EQ(site_text("https://shop.test/?next=http://x.test/"), "shop.test/?next=x.test");
  // Takes the kind of text site_text() returns; the colon and the slash become spaces.
  EXPECT_EQ(fname("shop.test:8443/de"), "shop.test 8443 de");
  EXPECT_EQ(fname(""), "crawl");
  EXPECT_EQ(fname(" \t "), "crawl");
  // A run of replaced characters leaves one space, not one for each.
  EXPECT_EQ(fname("one<>two"), "one two");
  EXPECT_EQ(fname("Shop.Test"), "Shop.Test");
}

class HtmlWorkbook : public ::testing::Test {
 protected:
  // Seven pages go in and five belong in the workbook: doc.pdf drops out by its type and /old by
  // its 301, while the XHTML page counts as HTML. Four titles begin with =, +, - or @, which a
  // spreadsheet could take for the start of a formula.
  void SetUp() override {
    dir = r.run.parent_path() / "out";
    fs::create_directories(dir);
    // The site name in the file name and in the output comes from this address.
    r.setting("start", "https://shop.test/");
    r.page("https://shop.test/", 200, "text/html; charset=utf-8", "Home");
    r.page("https://shop.test/formula", 200, "text/html", "=IMPORTXML(\"http://x\",\"//a\")");
    r.page("https://shop.test/plus", 200, "application/xhtml+xml", "+1 offer");
    r.page("https://shop.test/minus", 200, "text/html", "-50% sale");
    r.page("https://shop.test/at", 200, "text/html", "@home");
    r.page("https://shop.test/doc.pdf", 200, "application/pdf", "PDF");
    r.page("https://shop.test/old", 301, "text/html", "Moved");
    r.sql(
        "UPDATE responses SET description='=1+1', h1='@x', canonical='https://shop.test/plus/' "
        "WHERE url='https://shop.test/plus'");
    r.sql("UPDATE responses SET robots='NOINDEX' WHERE url='https://shop.test/at'");
    // Three links to /minus and one to /at give the order the first test expects; the other pages
    // have none and fall back to address order.
    for (int i = 0; i < 3; ++i) r.link("https://shop.test/", "https://shop.test/minus");
    r.link("https://shop.test/", "https://shop.test/at");
    r.check("AB-001", 2, 5, 0);
    // "fail" is counted under Must Fix Flags and "advisory" under Review Flags.
    r.finding("AB-001", "https://shop.test/minus", "fail");
    r.finding("AB-001", "https://shop.test/at", "advisory");
  }
  RunFolder r;
  fs::path dir;
};

TEST_F(HtmlWorkbook, CrawledTextsStayTextAndRowsRunByClicksThenLinks) {
  Ran ran = xlsx(quote(r.run.string()) + " --html --out " + quote(dir.string()), dir);
  ASSERT_EQ(ran.status, 0) << ran.err;
  fs::path file = dir / "HTML Pages - shop.test.xlsx";
  // The whole of standard output is compared, so any extra line printed by the command fails the
  // test.
  EXPECT_EQ(ran.out, "{\"file\": " + dumps(file.string()) +
                         ", \"html_pages\": 5, \"site\": \"shop.test\"}\n");
  Json wb = read_back(file);
  EXPECT_EQ(wb["sheets"], Json::array({"HTML Pages"}));
  EXPECT_EQ(wb["formulas"], 0) << "no cell of a crawled text is a formula";
  const Json& rows = wb["rows"];
  const Json head =
      Json::array({"URL", "Title", "Title Length", "Meta Description", "Meta Description Length",
                   "H1", "Canonical", "Indexable", "Crawl Depth", "Inlinks", "In XML Sitemap",
                   "Size (Bytes)", "Response Time (ms)", "Must Fix Flags", "Review Flags"});
  EXPECT_EQ(rows[0], head);
  std::vector<std::string> order;
  // Stops at the empty row, so the note below the table is not taken for a page.
  for (std::size_t i = 1; i < rows.size() && !rows[i][0].is_null(); ++i)
    order.push_back(rows[i][0]);
  EXPECT_EQ(order, (std::vector<std::string>{"https://shop.test/minus", "https://shop.test/at",
                                             "https://shop.test/", "https://shop.test/formula",
                                             "https://shop.test/plus"}))
      << "most links first, then by address";
  EXPECT_EQ(rows[4][1], "=IMPORTXML(\"http://x\",\"//a\")");
  EXPECT_EQ(rows[4][2], 28);
  EXPECT_EQ(rows[5][1], "+1 offer");
  EXPECT_EQ(rows[5][3], "=1+1");
  EXPECT_EQ(rows[5][5], "@x");
  EXPECT_EQ(rows[5][7], "Yes") << "canonical with a trailing slash";
  EXPECT_EQ(rows[2][7], "No: noindex");
  EXPECT_EQ(rows[1][13], 1) << "must fix on /minus";
  EXPECT_EQ(rows[2][14], 1) << "advisory counts as review";
  // The start page has no findings and must show 0, not an empty cell.
  EXPECT_EQ(rows[3][13], 0);
  // "s" is a text cell; a formula would show as "f". Index 0 is the head, so index i is row i + 1
  // of the sheet.
  for (std::size_t i = 1; i <= 5; ++i) EXPECT_EQ(wb["types"][i][1], "s") << "row " << i + 1;
  EXPECT_EQ(wb["links"]["A2"], "https://shop.test/minus");
  EXPECT_EQ(wb["freeze"], "B2");
  // Fifteen columns reach to O, and the head plus five pages end at row 6, so the note stays
  // outside the filter.
  EXPECT_EQ(wb["filter"], "A1:O6");
  // H is Indexable and N is Must Fix Flags. The script sorts the rules, so their order in the file
  // does not matter.
  const Json rules = Json::array({"H2:H6 expression ['LEFT($H2,2)=\"No\"']", "N2:N6 cellIs ['0']"});
  EXPECT_EQ(wb["rules"], rules);
  EXPECT_EQ(wb["tab"], "FF2FA66A");
  EXPECT_EQ(rows.back()[0],
            "5 of 5 HTML pages that answered 200, every one, the most clicked then the most "
            "linked first.");
  EXPECT_TRUE(rows[rows.size() - 2][0].is_null()) << "an empty row before the note";
  EXPECT_FALSE(fs::exists(dir / "dl")) << "--out given: the downloads folder is not used";
}

// LibreOffice opens the workbook without repair and shows every cell as
// openpyxl reads it: the formula-looking titles literally.
TEST_F(HtmlWorkbook, LibreOfficeShowsWhatOpenpyxlReads) {
  Ran ran =
      xlsx(quote(r.run.string()) + " --html --out " + quote(dir.string()) + " --name lo.xlsx", dir);
  ASSERT_EQ(ran.status, 0) << ran.err;
  fs::path csv = dir / "csv";
  fs::create_directories(csv);
  // A home and a profile of its own keep this soffice apart from the user's settings and from one
  // that is already running.
  Ran lo = run_cmd(
      "HOME=" + quote(dir.string()) + " soffice -env:UserInstallation=file://" + dir.string() +
          "/lo-profile --headless --convert-to " +
          quote("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1") +
          " --outdir " + quote(csv.string()) + " " + quote((dir / "lo.xlsx").string()),
      dir / "lo-stderr.txt");
  ASSERT_EQ(lo.status, 0) << lo.out << lo.err;
  // Expects one CSV per sheet, found by the sheet name at the end of its file name. Empty cells
  // count as '' and short CSV rows are filled up to the sheet's width before the comparison.
  // "same" is printed only after every sheet has matched, so checking the output is enough.
  std::string script =
      "import csv, glob, sys, openpyxl\n"
      "wb = openpyxl.load_workbook(sys.argv[1])\n"
      "files = sorted(glob.glob(sys.argv[2] + '/*.csv'))\n"
      "assert len(files) == len(wb.sheetnames), files\n"
      "for name in wb.sheetnames:\n"
      "  f = [x for x in files if x.endswith('-' + name + '.csv')][0]\n"
      "  got = [row for row in csv.reader(open(f, encoding='utf-8'))]\n"
      "  want = [['' if c.value is None else str(c.value) for c in row] for row in "
      "wb[name].iter_rows()]\n"
      "  got = [r + [''] * (len(want[0]) - len(r)) for r in got]\n"
      "  assert got == want, (got[:6], want[:6])\n"
      "print('same')\n";
  fs::path py = dir / "compare.py";
  std::ofstream(py) << script;
  Ran same = run_cmd("/usr/bin/python3 " + quote(py.string()) + " " +
                         quote((dir / "lo.xlsx").string()) + " " + quote(csv.string()),
                     dir / "cmp-stderr.txt");
  EXPECT_EQ(same.out, "same\n") << same.err;
}

TEST_F(HtmlWorkbook, TheRowCapComesFromTheEnvironmentAndABadOneIsNamed) {
  Ran capped =
      xlsx(quote(r.run.string()) + " --html --out " + quote(dir.string()) + " --name capped.xlsx",
           dir, "ZELTO_XLSX_HTML_CAP=2");
  ASSERT_EQ(capped.status, 0) << capped.err;
  Json wb = read_back(dir / "capped.xlsx");
  EXPECT_EQ(wb["rows"].size(), 5u) << "head, two pages, an empty row, the note";
  EXPECT_EQ(wb["rows"].back()[0],
            "2 of 5 HTML pages that answered 200, the most clicked then the most linked first. "
            "Every URL: Export, Crawl Tables (CSV).");
  // A cap that is not a whole number ends the run with status 1 and no JSON line, instead of being
  // rounded or ignored.
  Ran bad = xlsx(quote(r.run.string()) + " --html --out " + quote(dir.string()), dir,
                 "ZELTO_XLSX_HTML_CAP=2.5");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("ZELTO_XLSX_HTML_CAP"), std::string::npos) << bad.err;
  EXPECT_EQ(bad.out, "");
}

TEST_F(HtmlWorkbook, ExcelLimitsCutLongTextsAndKeepLongUrlsAsText) {
  // 2,118 characters, more than Excel takes for a link, so the address must stay in its cell
  // without one.
  std::string long_url = "https://shop.test/" + std::string(2100, 'a');
  r.page(long_url, 200, "text/html", std::string(40000, 'x'));
  Ran ran = xlsx(quote(r.run.string()) + " --html", dir);
  ASSERT_EQ(ran.status, 0) << ran.err;
  fs::path file = dir / "dl" / "HTML Pages - shop.test.xlsx";
  ASSERT_TRUE(fs::exists(file)) << "no --out: the downloads folder";
  Json wb = read_back(file);
  for (const auto& row : wb["rows"]) {
    if (row[0] != long_url) continue;
    std::string title = row[1];
    // size() counts bytes: the ellipsis is one character but three bytes in UTF-8. The cell holds
    // 32,767 characters, Excel's limit, in 32,769 bytes.
    EXPECT_EQ(title.size(), 32766u + 3u) << "32,766 letters and the ellipsis";
    EXPECT_EQ(title.substr(title.size() - 3), "\xe2\x80\xa6");
  }
  for (const auto& [cell, target] : wb["links"].items()) EXPECT_NE(target, long_url) << cell;
  for (const auto& e : fs::directory_iterator(dir / "dl")) {
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(e.path().filename().string().rfind(".~", 0), std::string::npos)
        << "no temporary file left";
  }
}

TEST_F(HtmlWorkbook, TheOtherModesAnswerNotAvailableYet) {
  Ran all = xlsx(quote(r.run.string()) + " --out " + quote(dir.string()), dir);
  EXPECT_EQ(all.status, 3);
  EXPECT_NE(all.err.find("Not available yet"), std::string::npos) << all.err;
  // --drive gives status 3 even together with --html, which works without it.
  Ran drive = xlsx(quote(r.run.string()) + " --drive --html", dir);
  EXPECT_EQ(drive.status, 3);
  EXPECT_EQ(xlsx("", dir).status, 2) << "no run";
}

}  // namespace
}  // namespace zelto::xlsx
