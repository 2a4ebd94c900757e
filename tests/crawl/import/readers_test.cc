// Exports into import results: the generic reader's stops and row rules,
// the Screaming Frog internal and inlinks exports, Sitebulb's URL export,
// SiteOne Crawler's JSON output, and the preview, run through the engine
// host, giving the same match for one table saved every way it arrives.
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "../../folders/paths/scratch.h"
#include "core/text.h"
#include "crawl/import/import.h"

namespace zelto::import {
namespace {
namespace fs = std::filesystem;
using zelto::testing::ScratchDir;

// Binary mode keeps CRLF, byte order marks and NUL bytes as given. The stream is a temporary, so
// it is closed and flushed when the statement ends, and a reader called on the next line finds the
// whole file. A plain char pointer passed as bytes stops at its first NUL, which is why tests with
// a NUL cell build a std::string.
void write(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// status is the exit code; out is what the command printed to standard output, with standard error
// mixed in if the command ends in 2>&1.
struct Ran {
  int status;
  std::string out;
};

// The command goes through the shell, so callers quote paths themselves. Output is read until
// fread gives 0, before pclose: closing the pipe earlier could kill a child that is still writing
// and change its status. pclose returns a wait status, from which WEXITSTATUS takes the exit code.
Ran run(const std::string& command) {
  Ran ran{0, ""};
  FILE* pipe = ::popen(command.c_str(), "r");
  std::array<char, 4096> buffer{};
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    ran.out.append(buffer.data(), n);
  ran.status = WEXITSTATUS(::pclose(pipe));
  return ran;
}

// The single quotes keep an engine folder with spaces in its path as one shell word. Callers
// append the reader name and options after a space.
std::string bridge() {
  return "'" + std::string(ZELTO_ENGINE_DIR) + "/app/bridge' -m zelto_import";
}

// Turns a thrown exception into its text so that a test can compare whole sentences. When body
// throws nothing, the marker text comes back, so a missing stop fails the comparison with a
// readable difference.
std::string stop_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no stop)";
}

TEST(GenericReader, StopsWithItsSentences) {
  ScratchDir dir;
  // "Page,Code" is not accepted as a header on its own, so the reader asks. The header of
  // only-header.csv is recognised without a map, and that file gets as far as the stop about
  // having no rows.
  write(dir / "plain.csv", "Page,Code\n/a,200\n");
  write(dir / "only-header.csv", "PR,URL,HTTP status code,Is indexable page\n");
  std::string wide;
  // Builds C1 to C45, with no comma before the first. The data row written below has 44 commas and
  // an x, so it has 45 cells as well and its width is not what stops the reader.
  for (int i = 1; i <= 45; ++i) wide += (i > 1 ? "," : "") + std::string("C") + std::to_string(i);
  write(dir / "wide.csv", wide + "\n" + std::string(44, ',') + "x\n");
  write(dir / "nostatus.csv", "URL,Title\nhttps://e.com/,Home\n");
  EXPECT_EQ(stop_of([&] { read_csv((dir / "plain.csv").string()); }),
            "say whether the first row of the file holds the column names: --map "
            "'{\"_header\": true}' or false");
  EXPECT_EQ(stop_of([&] { read_csv((dir / "only-header.csv").string()); }),
            "only-header.csv has no rows");
  std::string listed = stop_of([&] { read_csv((dir / "wide.csv").string(), {{"_header", true}}); });
  EXPECT_TRUE(listed.starts_with("no URL column found; the columns are: C1, C2, ")) << listed;
  // The file has 45 columns and the sentence ends at C40, so the list is cut after 40 names.
  EXPECT_TRUE(listed.ends_with(", C40")) << listed;
  // The URL column is found here, so the reader gets past the first stop and reaches the one for
  // the status column.
  EXPECT_TRUE(stop_of([&] {
                read_csv((dir / "nostatus.csv").string(), {{"_header", true}});
              })
                  .starts_with("no status code column found: without each URL's status the "
                               "checks would read every page as failed; the columns are: URL, "
                               "Title"));
}

// A data row that opens with a byte order mark (exports joined end to end)
// is read as the others, and a NUL byte in a cell reads as U+FFFD instead of
// ending the cell's text there.
TEST(GenericReader, ARowOpeningWithAByteOrderMarkAndANulInACellAreRead) {
  ScratchDir dir;
  // The mark opens the third line, not the file, so skipping a mark at the start of the file is
  // not enough. The NUL is added as a one-character std::string because one inside the literal
  // would end the text there.
  write(dir / "joined.csv", std::string("URL,Status Code,Title\nhttps://e.com/a,200,A\n"
                                        "\xEF\xBB\xBFhttps://e.com/b,200,B\n"
                                        "https://e.com/c,200,Ti") +
                                std::string(1, '\0') + "tle\nhttps://e.com/d,200,D\n");
  ImportResult r = read_csv((dir / "joined.csv").string(), {{"_header", true}});
  std::vector<std::string> urls, titles;
  for (const ImportRow& row : r.rows) {
    // url is optional in a row; an absent one becomes an empty string here and shows up as a
    // difference in the comparison below.
    urls.push_back(row.url.value_or(""));
    titles.push_back(row.title);
  }
  EXPECT_EQ(urls, (std::vector<std::string>{"https://e.com/a", "https://e.com/b", "https://e.com/c",
                                            "https://e.com/d"}));
  // EF BF BD is U+FFFD in UTF-8. The "tle" after it shows that the cell goes on past the NUL, and
  // the D row shows that the following line is still read.
  EXPECT_EQ(titles, (std::vector<std::string>{"A", "B", "Ti\xEF\xBF\xBDtle", "D"}));
}

// A NUL byte in a cell is damage the import says: one sentence naming the
// file, how many cells held one and the first one's place, from each
// reader of a table file; a clean file gets none.
TEST(Readers, CellsHoldingANulByteAreTold) {
  ScratchDir dir;
  const std::string nul(1, '\0');
  // reader is the name handed to read_export, and notes is the exact list expected in the result's
  // meta, empty for a file without a NUL.
  struct Case {
    std::string reader;
    std::string file;
    std::string text;
    std::vector<std::string> notes;
  };
  const std::string once =
      " held a NUL byte, read as the replacement character \xEF\xBF\xBD (the first in row ";
  const std::string advice = ": the file may be damaged; export it again if the text matters.";
  // Places are counted as a spreadsheet shows them: the header is row 1 and a blank line takes a
  // number. In pages.csv the pages a and c are rows 2 and 4 with the blank row 3 between, so the
  // first NUL is in row 4, column C. The last line adds two more cells, its status and its title,
  // which makes 3. With one cell the sentence says "1 cell", not "1 cells".
  const std::vector<Case> cases = {
      {"csv",
       "pages.csv",
       "URL,Status Code,Title\nhttps://e.com/a,200,A\n\nhttps://e.com/c,200,Ti" + nul +
           "tle\nhttps://e.com/d,2" + nul + "00,D" + nul + "\n",
       {"pages.csv: 3 cells" + once + "4, column C)" + advice}},
      {"csv", "clean.csv", "URL,Status Code,Title\nhttps://e.com/a,200,A\n", {}},
      {"screamingfrog",
       "internal_all.csv",
       "Address,Status Code,Title 1\nhttps://e.com/a,200,A" + nul + "\n",
       {"internal_all.csv: 1 cell" + once + "2, column C)" + advice}},
      {"sitebulb",
       "urlresource.csv",
       "Url,HttpStatus,Title\nhttps://e.com/a,200,A\nhttps://e.com/b" + nul + ",200,B\n",
       {"urlresource.csv: 1 cell" + once + "3, column A)" + advice}},
  };
  for (const Case& c : cases) {
    write(dir / c.file, c.text);
    ImportResult r = read_export(c.reader, (dir / c.file).string(), {{"_header", true}}, "", "");
    EXPECT_EQ(r.meta.notes, c.notes) << c.file;
    // Besides being counted in the note, the NUL must be gone from the titles, whichever reader
    // took the file.
    for (const ImportRow& row : r.rows)
      EXPECT_EQ(row.title.find('\0'), std::string::npos) << c.file;
  }
}

TEST(GenericReader, RowsOfAToolExport) {
  ScratchDir dir;
  // A Conductor export: its "URL" column holds paths; "Full URL" is the address.
  write(dir / "pages.csv",
        "Report of example.com\n"
        "URL,Type,Importance,Health,Full URL,Status,Meta robots,Title,H1,HTML Size,No Index\n"
        "/,Page,1,1000,https://e.com/,200,\"index, follow\",Home,,\"1,234\",yes\n"
        "/img,,1,1,https://e.com/img.png,200 OK,NOINDEX,,,,true\n"
        "/t,,1,1,https://e.com/t,301,,Only a title,,,\xE2\x9C\x93\n"
        "/n,Text/HTML; charset=UTF-8,1,1,https://e.com/n,,,,,12.9,no\n"
        "/x,,1,1,HTTPS://E.COM/x,200,,,,,\n"
        "/y,,1,1,ftp://e.com/y,200,,,,,\n");
  // No map is passed. The reader has to find the header row by itself below the "Report of
  // example.com" line and recognise the tool from its columns.
  ImportResult r = read_csv((dir / "pages.csv").string());
  ASSERT_EQ(r.rows.size(), 4u);  // capital schemes and other schemes are left out
  EXPECT_EQ(r.rows[0].url, "https://e.com/");
  // The Type cell says "Page", which is turned into the media type that the other readers' pages
  // carry too.
  EXPECT_EQ(r.rows[0].ctype, "text/html");
  EXPECT_EQ(r.rows[0].robots, "index, follow");  // no robots column: "No Index" is not read
  // The quoted "1,234" loses its thousands separator. A size with a fraction is cut, not rounded:
  // 12.9 in the last kept row gives 12.
  EXPECT_EQ(r.rows[0].size, 1234);
  // "200 OK" yields its leading number, so a status text after the code does no harm.
  EXPECT_EQ(r.rows[1].status, 200);
  // This row has neither a type nor a title, and the .png in its address is not used to guess one,
  // so the type stays empty.
  EXPECT_EQ(r.rows[1].ctype, "");
  EXPECT_EQ(r.rows[2].ctype, "text/html");  // a title makes it a page
  // An empty status cell reads as 0, and the row is kept rather than dropped.
  EXPECT_EQ(r.rows[3].status, 0);
  // The type is lowercased and its parameter cut: "Text/HTML; charset=UTF-8" becomes "text/html".
  EXPECT_EQ(r.rows[3].ctype, "text/html");
  EXPECT_EQ(r.rows[3].size, 12);
  EXPECT_EQ(r.meta.tool, "Conductor Website Monitoring");
  EXPECT_EQ(r.meta.export_name, "Pages, pages.csv");
  EXPECT_TRUE(r.meta.export_date.is_null());
  // The order is the reader's, not the file's: "Meta robots" stands before Title in the header row
  // but comes after H1 here. "No Index" adds nothing, since robots already has a column.
  EXPECT_EQ(r.meta.fields, (std::vector<std::string>{"status", "content type", "title", "H1",
                                                     "meta robots", "size"}));
  // The noindex column folds into robots when robots has no column of its own.
  write(dir / "moz.csv",
        "URL,Referring URL,Status Code,Page Authority,Crawl Depth,No Index\n"
        "https://e.com/a,,200,1,2,Yes\nhttps://e.com/b,,200,1,3,\n");
  // A null map is accepted like an absent one, and a tool name given by the caller takes the place
  // of the one the reader would set.
  r = read_csv((dir / "moz.csv").string(), nullptr, "My crawler");
  // "Yes" in the No Index column becomes the robots text "noindex", while an empty cell leaves
  // robots empty. The folded column still counts as the field "meta robots", as the last check of
  // this file shows.
  EXPECT_EQ(r.rows[0].robots, "noindex");
  EXPECT_EQ(r.rows[1].robots, "");
  EXPECT_EQ(r.rows[1].depth, 3);
  EXPECT_EQ(r.meta.tool, "My crawler");
  EXPECT_EQ(r.meta.fields.back(), "meta robots");
  // Root-relative paths with a domain column; no header row, matched by value.
  write(dir / "semrush.csv",
        "Page URL,HTTP Status Code,Crawl Depth,ILR,Domain\n/a,200,1,1,e.com\n/b,404,2,1,\n");
  r = read_csv((dir / "semrush.csv").string());
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0].url, "https://e.com/a");
  write(dir / "list.txt", "https://e.com/a\t200\nhttps://e.com/b\t404\n");
  // With _header false the first line is data, so both lines become rows. The file is tab
  // separated, and the address and status columns are found from what their cells hold.
  r = read_csv((dir / "list.txt").string(), {{"_header", false}});
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[1].status, 404);
  // With no preset recognised, the tool gets this general name and the export name is the bare
  // file name, without a leading "Pages," or "Page explorer,".
  EXPECT_EQ(r.meta.tool, "CSV file");
  EXPECT_EQ(r.meta.export_name, "list.txt");
}

// Tool exports written with every column the tools put in them, the ones
// that feed no field among them: each is read by its preset, and the codes,
// traffic and timing columns beside a field's own column take nothing from it.
TEST(GenericReader, ToolExportsWithTheirWholeHeaderRows) {
  ScratchDir dir;
  // The page's own status is 301 while both "Canonical URL code" and "Redirect URL code" are 200,
  // so a status taken from either neighbour would show. Size 2048 differs from the loading time
  // 950 and the traffic 4100 for the same reason.
  write(dir / "ahrefs.csv",
        "PR,URL,HTTP status code,Content type,Is indexable page,Title,Title length,"
        "Meta description,H1,Meta robots,Canonical URL,Canonical URL code,Size (bytes),Depth,"
        "No. of href inlinks,Loading time (ms),Redirect URL,Redirect URL code,Organic traffic\n"
        "12,https://e.com/old,301,text/html,false,Old,3,Gone,Old page,\"noindex\","
        "https://e.com/new,200,2048,3,7,950,https://e.com/new,200,4100\n");
  ImportResult r = read_csv((dir / "ahrefs.csv").string());
  ASSERT_EQ(r.rows.size(), 1u);
  const ImportRow& a = r.rows[0];
  EXPECT_EQ(a.status, 301);
  EXPECT_EQ(a.canonical, "https://e.com/new");
  EXPECT_EQ(a.redirect_to, "https://e.com/new");
  EXPECT_EQ(a.size, 2048);
  EXPECT_EQ(a.depth, 3);
  EXPECT_EQ(a.inlinks, 7);
  EXPECT_EQ(a.robots, "noindex");
  EXPECT_EQ(r.meta.tool, "Ahrefs Site Audit");
  EXPECT_EQ(r.meta.export_name, "Page explorer, ahrefs.csv");
  // "Is indexable page" adds "indexability" as a held field. Title length, loading time, traffic
  // and the two extra code columns add none.
  EXPECT_EQ(r.meta.fields,
            (std::vector<std::string>{"status", "content type", "title", "meta description", "H1",
                                      "canonical", "meta robots", "inlinks count", "crawl depth",
                                      "size", "redirect target", "indexability"}));

  write(dir / "semrush.csv",
        "Page URL,Page Title,ILR,Raw ILR,Unique Pageviews,Crawl Depth,HTTP Status Code,"
        "\"Page (HTML) Load Time, sec\",Canonicalization,In sitemap,Incoming Internal Links,"
        "Outgoing Internal Links,Issues,Description\n"
        "https://e.com/a,A page,0.5,12,340,2,200,0.8,canonical,yes,9,31,2,About A\n");
  r = read_csv((dir / "semrush.csv").string());
  ASSERT_EQ(r.rows.size(), 1u);
  // The row has 9 incoming and 31 outgoing links, so a match on the words "Internal Links" alone
  // could pick the wrong column.
  EXPECT_EQ(r.rows[0].inlinks, 9);  // Incoming, not Outgoing, Internal Links
  EXPECT_EQ(r.rows[0].depth, 2);
  EXPECT_EQ(r.rows[0].canonical, "");  // "Canonicalization" is a verdict, not an address
  EXPECT_EQ(r.meta.tool, "Semrush Site Audit");

  // The numbers in this row are all different, so each expected value points to one column: issues
  // 1, traffic 77, status 200, referring pages 5, depth 4, inlinks 6, outlinks 40.
  write(dir / "seranking.csv",
        "Page URL,Issues,Total traffic,Page HTTP status code,Indexable,Indexability status,"
        "Referring pages,Depth,Title,Canonical URL,H1,Inlinks,Internal outlinks\n"
        "https://e.com/b,1,77,200,yes,,5,4,B,https://e.com/b,B,6,40\n");
  r = read_csv((dir / "seranking.csv").string());
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0].inlinks, 6);  // Inlinks, not Referring pages
  EXPECT_EQ(r.rows[0].depth, 4);
  EXPECT_EQ(r.meta.tool, "SE Ranking Website Audit");
}

// Screaming Frog's Internal:All and All Inlinks exports, with the columns
// the tool's documentation lists.
constexpr const char* kInternal =
    "\"Address\",\"Content Type\",\"Status Code\",\"Status\",\"Indexability\",\"Indexability "
    "Status\",\"Title 1\",\"Title 1 Length\",\"Meta Description 1\",\"Meta Robots 1\",\"H1-1\","
    "\"Canonical Link Element 1\",\"Size (bytes)\",\"Crawl Depth\",\"Inlinks\",\"Redirect "
    "URL\",\"Crawl Timestamp\"\n"
    "\"https://e.com/\",\"Text/HTML; charset=UTF-8\",\"200\",\"OK\",\"Indexable\",\"\",\"Home\","
    "\"4\",\"Welcome\",\"index, follow\",\"Hello\",\"https://e.com/\",\"2048\",\" 3 \",\"5\",\"\","
    "\"2024-01-10 00:00:00\"\n"
    "\"https://e.com/old\",\"\",\"301\",\"Moved Permanently\",\"Non-Indexable\",\"Redirected\","
    "\"\",\"0\",\"\",\"\",\"\",\"\",\"2,048\",\"x\",\"1\",\"https://e.com/new\",\"2024-01-09 "
    "23:59:59\"\n"
    "\"\",\"image/"
    "png\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"-1\",\"\",\"\",\"\",\"\"\n";

// Four records, one per rule: a root-relative destination, a nofollow link whose ANCHOR text the
// test swaps for a long one, a type in lower case, and an image. A changed record shifts the link
// indexes that the test below reads.
constexpr const char* kInlinks =
    "\"Type\",\"Source\",\"Destination\",\"Size (Bytes)\",\"Alt Text\",\"Anchor\",\"Status "
    "Code\",\"Status\",\"Follow\",\"Target\",\"Rel\",\"Path Type\",\"Link Path\",\"Link "
    "Position\",\"Link Origin\"\n"
    "\"Hyperlink\",\"https://e.com/\",\"/old\",\"0\",\"\",\"Old page\",\"301\",\"Moved\","
    "\"TRUE\",\"\",\"\",\"Root-Relative\",\"/html/body/a\",\"Content\",\"HTML\"\n"
    "\"Hyperlink\",\"https://e.com/\",\"https://e.com/x\",\"0\",\"\",\"ANCHOR\",\"200\",\"OK\","
    "\"false\",\"\",\"nofollow\",\"Absolute\",\"\",\"Navigation\",\"HTML\"\n"
    "\"hyperlink\",\"https://e.com/\",\"https://e.com/y\",\"0\",\"\",\"\",\"200\",\"OK\",\"\","
    "\"\",\"\",\"Absolute\",\"\",\"Content\",\"HTML\"\n"
    "\"Image\",\"https://e.com/\",\"https://e.com/i.png\",\"0\",\"\",\"\",\"200\",\"OK\",\"\","
    "\"\",\"\",\"Absolute\",\"\",\"Content\",\"HTML\"\n";

TEST(ScreamingFrog, InternalAndInlinksExports) {
  ScratchDir dir;
  // One character more than the 300 that the reader keeps of an anchor, so the cut itself is
  // tested.
  std::string anchor(301, 'a');
  write(dir / "internal_all.csv", kInternal);
  // The search is case sensitive, so it passes over the "Anchor" column name and lands on the
  // cell. The 6 is the length of the word ANCHOR.
  write(dir / "all_inlinks.csv",
        std::string(kInlinks).replace(std::string(kInlinks).find("ANCHOR"), 6, anchor));
  ImportResult r =
      read_screamingfrog((dir / "internal_all.csv").string(), (dir / "all_inlinks.csv").string());
  ASSERT_EQ(r.rows.size(), 3u);  // every record, the one without an address too
  EXPECT_EQ(r.rows[0].ctype, "text/html");
  EXPECT_EQ(r.rows[0].size, 2048);
  // The cell is " 3 ", so spaces around a number are ignored. The "x" in the next row's depth does
  // not stop the import.
  EXPECT_EQ(r.rows[0].depth, 3);
  EXPECT_EQ(r.rows[0].robots, "index, follow");
  EXPECT_EQ(r.rows[0].h1, "Hello");
  // "2,048" gives 0 here, although the generic reader takes "1,234" as 1234. The two readers'
  // number rules differ on purpose in these tests and must not be merged unnoticed.
  EXPECT_EQ(r.rows[1].size, 0);  // a thousands separator is no number here
  EXPECT_EQ(r.rows[1].redirect_to, "https://e.com/new");
  EXPECT_EQ(r.rows[1].status, 301);
  EXPECT_EQ(r.rows[2].url, "");
  // The expected date is the earlier of the two crawl timestamps, although it stands in the second
  // record. The empty timestamp of the third record does not replace it.
  EXPECT_EQ(r.meta.export_date, "2024-01-09 23:59:59");
  EXPECT_EQ(r.meta.export_name, "Internal:All + All Inlinks");
  ASSERT_EQ(r.links.size(), 2u);  // "hyperlink" in lower case and images are left out
  // A destination stays as the export wrote it; at this stage a relative link is not resolved
  // against its source.
  EXPECT_EQ(r.links[0].dst, "/old");
  EXPECT_EQ(r.links[0].rel, "");
  // This record has both "false" under Follow and "nofollow" under Rel. The first link, with TRUE
  // and an empty Rel, gets an empty rel.
  EXPECT_EQ(r.links[1].rel, "nofollow");
  EXPECT_EQ(r.links[1].anchor, std::string(300, 'a'));
  EXPECT_EQ(r.meta.fields.back(), "links");

  // An empty second path means that no inlinks file was given. The list of fields then ends with
  // "redirect target", so "links" is not claimed as held.
  ImportResult alone = read_screamingfrog((dir / "internal_all.csv").string(), "");
  EXPECT_TRUE(alone.links.empty());
  EXPECT_EQ(alone.meta.export_name, "Internal:All");
  EXPECT_EQ(alone.meta.fields.back(), "redirect target");
  write(dir / "crawl.csv", "URL,Status\nhttps://e.com/,200\n");
  // This reader does not fall back on a "URL" column. It stops and names the tab and filter to
  // export.
  EXPECT_EQ(stop_of([&] { read_screamingfrog((dir / "crawl.csv").string(), ""); }),
            "crawl.csv has no Address column: export the Internal tab, filter All "
            "(internal_all.csv)");
}

// An export saved with fewer columns holds only the fields of the
// columns its header row has: the absent ones are not held, so their
// checks are not checkable instead of finding an empty value on every page.
TEST(ScreamingFrog, AFieldItsHeaderLacksIsNotHeld) {
  ScratchDir dir;
  write(dir / "internal_all.csv",
        "\"Address\",\"Content Type\",\"Status Code\",\"Title 1\",\"Crawl Depth\"\n"
        "\"https://e.com/\",\"text/html\",\"200\",\"Home\",\"0\"\n");
  ImportResult r = read_screamingfrog((dir / "internal_all.csv").string(), "");
  // Address is needed to read the file but is not listed as a field, so five columns give four
  // fields.
  EXPECT_EQ(r.meta.fields,
            (std::vector<std::string>{"status", "content type", "title", "crawl depth"}));
  write(dir / "whole.csv", kInternal);
  ImportResult whole = read_screamingfrog((dir / "whole.csv").string(), "");
  // The full header gives eleven fields. It has an Indexability column too, yet "indexability" is
  // not among them, unlike in the Ahrefs case of the generic reader, and meta robots comes before
  // canonical here.
  EXPECT_EQ(whole.meta.fields,
            (std::vector<std::string>{"status", "content type", "title", "meta description", "H1",
                                      "meta robots", "canonical", "size", "crawl depth",
                                      "inlinks count", "redirect target"}));
}

TEST(Sitebulb, AFieldItsHeaderLacksIsNotHeld) {
  ScratchDir dir;
  write(dir / "urlresource.csv", "Url,HttpStatus,Title\nhttps://e.com/,200,Home\n");
  ImportResult r = read_sitebulb((dir / "urlresource.csv").string());
  // The two "found in" fields are held although the header has no column for them. Title is the
  // last field that comes from a column.
  EXPECT_EQ(r.meta.fields,
            (std::vector<std::string>{"status", "title", "found in sitemap", "found in crawl"}));
}

TEST(Sitebulb, UrlExport) {
  ScratchDir dir;
  // The header opens with a byte order mark and names "Url" twice, at both ends. The last two
  // records are cut short, so they have no cell under the second "Url".
  write(
      dir / "urlresource.csv",
      "\xEF\xBB\xBFUrl,HttpStatus,UrlType,ContentType,PageByteSize,Title,CanonicalUrl,Depth,"
      "Url\n"
      "https://e.com/,200,0,image/png,5120,\"Home, sweet\nhome\",https://e.com/,0,https://e.com/\n"
      "https://e.com/a.png, 301,1,,12.5,,,x,https://e.com/a.png\n"
      "https://e.com/b,301.0,2,Text/HTML; charset=utf-8\n"
      "https://e.com/c\n");
  ImportResult r = read_sitebulb((dir / "urlresource.csv").string());
  ASSERT_EQ(r.rows.size(), 4u);
  // UrlType decides before ContentType: type 0 makes a page even though the content type cell says
  // image/png.
  EXPECT_EQ(r.rows[0].ctype, "text/html");
  // The quoted title holds a comma and a line break, and both stay inside one cell of one record.
  EXPECT_EQ(r.rows[0].title, "Home, sweet\nhome");
  EXPECT_EQ(r.rows[0].size, 5120);
  // The status cell is " 301" with a leading space, and the next record has "301.0". Neither is
  // taken as a whole number, so both give 0.
  EXPECT_EQ(r.rows[1].status, 0);
  // With UrlType 1 and an empty content type the row is "other". In the record after it UrlType is
  // 2, and the type comes from the ContentType cell, lowercased and without its charset.
  EXPECT_EQ(r.rows[1].ctype, "other");
  EXPECT_EQ(r.rows[2].status, 0);
  EXPECT_EQ(r.rows[2].ctype, "text/html");
  EXPECT_EQ(r.rows[3].url, std::nullopt);  // the right-most "Url" column is missing
  // The eight include "found in sitemap" and "found in crawl", which need no column.
  EXPECT_EQ(r.meta.fields.size(), 8u);
  // The column name has to match exactly: "url " differs in case and has a trailing space, so the
  // reader throws instead of importing rows without addresses.
  write(dir / "nourl.csv", "url ,HttpStatus\nx,200\n");
  EXPECT_THROW(read_sitebulb((dir / "nourl.csv").string()), ExportError);
}

TEST(SiteOne, JsonOutput) {
  ScratchDir dir;
  // The seo rows are an object with numbered keys and the redirects rows are an array, so both
  // shapes are read. The bare 5 among the redirects is not an object and is passed over. Addresses
  // come as a path with query or in full, and both forms have to find their result.
  write(dir / "out.json", R"({
    "crawler": {"executedAt": "2026-11-18 10:00:00"},
    "options": {"url": "https://e.com/", "userAgent": "UA", "workers": 3, "maxVisitedUrls": 500},
    "tables": {
      "seo": {"rows": {"1": {"urlPathAndQuery": "/a/b?x=1", "title": "AB", "robotsIndex": 0,
                             "indexing": "index"},
                       "2": {"urlPathAndQuery": "https://e.com/c", "title": "C", "robotsIndex": null,
                             "indexing": "Noindex, Nofollow", "h1": 7}}},
      "redirects": {"rows": [{"url": "/r", "targetUrl": "/to-path"},
                             {"url": "https://e.com/r?q=1", "targetUrl": "/to-full"}, 5]}
    },
    "results": [
      {"url": "https://e.com/a/b?x=1", "status": 200, "type": 1, "size": 5120},
      {"url": "https://e.com/c", "status": "301", "type": "1", "size": "12.5"},
      {"url": "https://e.com/r?q=1", "status": -1, "type": 2, "size": -1},
      {"url": "https://e.com/r?q=2", "status": null, "type": "1.0"}
    ]})");
  ImportResult r = read_siteone((dir / "out.json").string());
  ASSERT_EQ(r.rows.size(), 4u);
  EXPECT_EQ(r.rows[0].title, "AB");
  // robotsIndex 0 wins over the "index" text beside it. In the next row robotsIndex is null, so
  // the text decides, and "Noindex, Nofollow" is reduced to "noindex".
  EXPECT_EQ(r.rows[0].robots, "noindex");
  EXPECT_EQ(r.rows[0].ctype, "text/html");
  EXPECT_EQ(r.rows[0].size, 5120);
  EXPECT_EQ(r.rows[1].robots, "noindex");
  // The h1 is the number 7 in the JSON, and it arrives as text.
  EXPECT_EQ(r.rows[1].h1, "7");
  // "12.5" is not a whole number and gives 0. The negative size of the third result does not stop
  // the import either.
  EXPECT_EQ(r.rows[1].size, 0);
  // A redirect listed under the full address with its query is used first. The fourth result, with
  // q=2, has no such entry and falls back on the one for its path: /r leads to /to-path.
  EXPECT_EQ(r.rows[2].redirect_to, "/to-full");
  EXPECT_EQ(r.rows[2].status, 0);  // a negative status holds no code
  EXPECT_EQ(r.rows[3].redirect_to, "/to-path");
  // Type 1 as a number makes a page, but the text "1.0" does not count as 1.
  EXPECT_EQ(r.rows[3].ctype, "other");
  EXPECT_EQ(r.meta.export_date, "2026-11-18 10:00:00");
  // The options are filtered, since "workers" is dropped, and the rest keep the order of the file.
  EXPECT_EQ(dumps(r.meta.options),
            R"({"url": "https://e.com/", "userAgent": "UA", "maxVisitedUrls": 500})");
  EXPECT_EQ(r.meta.fields.size(), 8u);
  write(dir / "bad.json", R"({"results": [{"status": 200}]})");
  // One result without a url refuses the whole file instead of skipping that result.
  EXPECT_THROW(read_siteone((dir / "bad.json").string()), ParseError);
}

// Compresses in a single call, so the buffer has to hold the worst case from the start:
// compressBound gives that for zlib's own wrapper, and the 64 extra bytes leave room for the
// longer gzip header and trailer.
std::string gzip(std::string_view data) {
  std::string out(compressBound(data.size()) + 64, '\0');
  z_stream z{};
  // 15 is the largest window, and adding 16 asks zlib for a gzip wrapper instead of its own, which
  // a .gz file needs.
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  // next_in may be declared as a pointer to non-const bytes, hence the cast; deflate does not
  // write to its input.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = data.size();
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = out.size();
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// extra is appended as it stands, so it has to begin with a space. Standard error is not captured,
// which keeps the output plain JSON for loads. The status check is an EXPECT because gtest's
// ASSERT macros cannot be used in a function that returns a value.
Json preview_of(const fs::path& file, const std::string& extra = "") {
  Ran ran = run(bridge() + " csv '" + file.string() + "' --preview" + extra);
  EXPECT_EQ(ran.status, 0) << file;
  return loads(ran.out);
}

TEST(Preview, OneExportSavedEveryWayMatchesTheSame) {
  ScratchDir dir;
  // The cells are chosen to break careless splitting: one holds a semicolon, one a comma, one a
  // letter outside ASCII, and some are empty. The last row has a relative path, which counts as a
  // row but not as an address.
  const std::vector<std::vector<std::string>> table = {
      {"URL", "Status Code", "Title", "Meta Description", "Crawl Depth"},
      {"https://e.com:8443/a?b", "200", "Caf\xC3\xA9; home", "Hello, world", "0"},
      {"https://e.com:8443/b", "404", "Gone", "", "1"},
      {"/relative", "200", "", "", "2"}};
  // Cells are wrapped in quotes without doubling any inside, so the table must hold no quote mark.
  // The tab version goes unquoted, so its cells must hold no tab either.
  auto joined = [&](char d, bool quote) {
    std::string out;
    for (const auto& row : table) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        if (i) out.push_back(d);
        out += quote ? "\"" + row[i] + "\"" : row[i];
      }
      out += "\r\n";
    }
    return out;
  };
  std::string csv = joined(',', true);
  write(dir / "pages.csv", csv);
  std::string utf16 = "\xFF\xFE";
  // Writes the low byte first, as the FF FE mark announces: U+00E9 becomes E9 00. One pair of
  // bytes is enough only up to U+FFFF, so the table must hold no character above that.
  for (char32_t c : to_u32(joined(';', true))) {
    utf16.push_back(static_cast<char>(c & 0xff));
    utf16.push_back(static_cast<char>(c >> 8));
  }
  write(dir / "pages-utf16.csv", utf16);
  write(dir / "pages.tsv", joined('\t', false));
  write(dir / "pages.csv.gz", gzip(csv));
  lxw_workbook* wb = workbook_new((dir / "lxw.xlsx").c_str());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Pages");
  for (std::size_t r = 0; r < table.size(); ++r) {
    for (std::size_t c = 0; c < table[r].size(); ++c) {
      // Status and depth are stored as real numbers below the header row, as a spreadsheet would
      // hold them. The preview must still show them as the CSV does. Empty cells are not written
      // at all.
      if (r > 0 && (c == 1 || c == 4)) {
        worksheet_write_number(ws, r, c, std::stod(table[r][c]), nullptr);
      } else if (!table[r][c].empty()) {
        worksheet_write_string(ws, r, c, table[r][c].c_str(), nullptr);
      }
    }
  }
  // Closing is what writes the workbook to disk, so it has to come before the previews.
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  // The script makes a second workbook with another library, and a zip whose first entry is a
  // small unrelated CSV. The preview has to answer from export/pages.csv and not from the first
  // entry. The doubled backslashes leave \n for Python to read as a line break.
  write(dir / "make.py",
        "import sys, csv, zipfile, openpyxl\n"
        "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
        "wb = openpyxl.Workbook(); ws = wb.active\n"
        "for i, r in enumerate(rows):\n"
        "  ws.append([float(v) if i and j in (1, 4) else (v or None) for j, v in enumerate(r)])\n"
        "wb.save(sys.argv[2])\n"
        "with zipfile.ZipFile(sys.argv[3], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "  z.writestr('small.csv', 'URL,Status Code\\nhttps://x.org/,200\\n')\n"
        "  z.writestr('export/pages.csv', open(sys.argv[1], 'rb').read())\n");
  ASSERT_EQ(
      run("/usr/bin/python3 '" + (dir / "make.py").string() + "' '" + (dir / "pages.csv").string() +
          "' '" + (dir / "openpyxl.xlsx").string() + "' '" + (dir / "pages.zip").string() + "'")
          .status,
      0);

  // The plain CSV gives the answer that the other six files are compared with, so its own values
  // are checked first.
  Json want = preview_of(dir / "pages.csv", " --map '{\"_header\": true}'");
  EXPECT_EQ(want["rows"], 3);
  // Three rows but two addresses: "/relative" has no domain column to complete it. The site keeps
  // the port 8443.
  EXPECT_EQ(want["urls"], 2);
  EXPECT_EQ(want["site"], "https://e.com:8443/");
  EXPECT_EQ(want["match"]["description"], "Meta Description");
  EXPECT_EQ(want["missing"], Json::array());
  for (const char* name :
       {"pages-utf16.csv", "pages.tsv", "pages.csv.gz", "lxw.xlsx", "openpyxl.xlsx", "pages.zip"}) {
    Json got = preview_of(dir / name, " --map '{\"_header\": true}'");
    EXPECT_EQ(got["match"], want["match"]) << name;
    EXPECT_EQ(got["rows"], want["rows"]) << name;
    // "first" holds the cell values, so this catches a wrong decoding or a number shown as 200.0,
    // which the match and the row count would let through.
    EXPECT_EQ(got["first"], want["first"]) << name;
  }
  // The content is no real workbook, so the refusal rests on the file's name. With standard error
  // joined in, the output must be that one sentence and nothing more.
  write(dir / "report.xls", "old");
  Ran refused = run(bridge() + " csv '" + (dir / "report.xls").string() + "' --preview 2>&1");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out,
            "report.xls is an Excel 97 workbook (.xls), which Zelto does not read: open it in "
            "Excel, Numbers or LibreOffice and save it as .xlsx or CSV\n");
}

TEST(Preview, ShapesOfTheAnswer) {
  ScratchDir dir;
  write(dir / "empty.csv", "");
  // With no rows and no map the answer has four members. Given _header true, the same file gets
  // the full answer, with both needed columns missing and no site.
  EXPECT_EQ(dumps(preview((dir / "empty.csv").string())),
            R"({"file": "empty.csv", "header": null, "first": [], "rows": 0})");
  Json open = preview((dir / "empty.csv").string(), {{"_header", true}});
  EXPECT_EQ(open["missing"], (Json{"url", "status"}));
  EXPECT_TRUE(open["site"].is_null());

  write(dir / "list.txt", "https://e.com/a\n\nhttps://e.com/b\nnot an address\n");
  Json list = preview((dir / "list.txt").string());
  EXPECT_TRUE(list["header"].is_null());
  // The blank line is not counted, but "not an address" is. Once _header is false the column gets
  // the name "Column 1", and two of the three rows count as addresses.
  EXPECT_EQ(list["rows"], 3);
  list = preview((dir / "list.txt").string(), {{"_header", false}});
  EXPECT_EQ(list["headers"], Json{"Column 1"});
  EXPECT_EQ(list["urls"], 2);
  EXPECT_EQ(list["site"], "https://e.com/");

  write(dir / "internal_all.csv", kInternal);
  // A recognised Screaming Frog header overrules _header false: the answer still says that there
  // is a header row.
  Json sf = preview((dir / "internal_all.csv").string(), {{"_header", false}});
  EXPECT_EQ(sf["reader"], "screamingfrog");
  EXPECT_EQ(sf["header"], true);
  EXPECT_EQ(sf["rows"], 3);
  // The header has 17 columns, and the sample row is cut to 12 cells.
  EXPECT_EQ(sf["first"].size(), 12u);
  // A preset in the map sends the file to the generic reader, so the answer names the preset and
  // no longer a reader.
  sf = preview((dir / "internal_all.csv").string(), {{"_preset", "xenu"}});
  EXPECT_EQ(sf["preset"], "xenu");
  EXPECT_FALSE(sf.contains("reader"));

  write(dir / "semrush.csv",
        "Site Audit: example.com\nPage URL,HTTP Status Code,Crawl Depth,ILR,Domain\n"
        "/a,200,1,1,e.com\n/b,404,2,1,\n");
  Json semrush = preview((dir / "semrush.csv").string());
  EXPECT_EQ(semrush["preset"], "semrush");
  EXPECT_EQ(semrush["tool"], "Semrush Site Audit");
  EXPECT_EQ(semrush["first"][0], "/a");
  // "/b" has no domain, so it is not counted as an address, but it stays in the count of rows. The
  // title line above the header counts in neither.
  EXPECT_EQ(semrush["urls"], 1);
  EXPECT_EQ(semrush["rows"], 2);
}

}  // namespace
}  // namespace zelto::import
