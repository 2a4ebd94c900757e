// Each reader of outside markup over a hostile input beside its plain twin
// (the same bytes, harmless in shape), timed one after the other in every
// iteration of the same run: the "ratio" counter is the hostile input's
// time over the twin's, and should stay near 1 however large the input.
//
//   page        a page declaring UTF-7 whose one tag of 120,000 attributes
//               is spelt in UTF-7, and one in UTF-16 (the crawl's reader)
//   sitemap     the same tag in a UTF-7 sitemap; a document type giving
//               <url> 40,000 default attributes (the crawl's sitemap reader)
//   feed        a product of 120,000 attributes; 40,000 defaults for <item>
//   workbook    a row of 120,000 attributes (every spreadsheet import)
//   names_256   a page of tags of exactly 256 distinct names, as many as
//               the bound keeps, against the same attributes on tags of 16
//               (the crawl's reader, the window's page facts and the
//               checks' scan of the stored page)
#include <benchmark/benchmark.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "core/sqlite.h"
#include "crawl/crawler/html/extract.h"
#include "crawl/crawler/html/page_facts.h"
#include "crawl/crawler/sitemaps/sitemap_sax.h"
#include "crawl/stored_crawl/scan.h"
#include "sources/dataimport/dataimport.h"
#include "sources/feed/feed.h"
#include "utf7_markup.h"

namespace {

constexpr int kAttributes = 120000;
constexpr int kDefaults = 40000;

// " d0 d1 d2 …" (or with `="1"` after each name).
std::string names(int count, const std::string& value = "", int from = 0) {
  std::string out;
  out.reserve(static_cast<std::size_t>(count) * 10);
  for (int i = from; i < from + count; ++i) out += " d" + std::to_string(i) + value;
  return out;
}

std::string utf16le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// A tag of many attributes, or its twin: the same bytes in one value (its
// names' values quoted with the other quote).
std::string tag(const std::string& name, bool hostile, const std::string& value = "") {
  if (hostile) return "<" + name + names(kAttributes, value) + ">";
  std::string inner = value;
  for (char& c : inner) c = c == '"' ? '\'' : c;
  return "<" + name + " data=\"" + names(kAttributes, inner) + "\">";
}

std::string page(const std::string& div) {
  return "<html><head><title>Tea</title></head><body>" + div +
         "<a href=/next>next</a></div></body></html>";
}

std::string utf7_page(bool hostile) {
  return "<html><head><meta charset=utf-7><title>Tea</title></head><body>" +
         zelto::testkit::utf7_markup(tag("div", hostile) + "<a href=/next>next</a></div>") +
         "</body></html>";
}

std::string urlset(const std::string& entries) {
  return "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">" + entries + "</urlset>";
}

std::string utf7_sitemap(bool hostile) {
  return "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" +
         zelto::testkit::utf7_markup(
             urlset(tag("url", hostile, "=\"1\"") + "<loc>http://a.test/</loc></url>"));
}

// A document type of kDefaults defaults for `element` (hostile) or for an
// element the document never holds (twin), then `count` of `entry`.
std::string defaulted(const std::string& root, const std::string& element, bool hostile,
                      const std::string& entry, int count) {
  std::string out = "<?xml version=\"1.0\"?><!DOCTYPE " + root + " [";
  const std::string named = hostile ? element : "unused";
  for (int i = 0; i < kDefaults; ++i)
    out += "<!ATTLIST " + named + " d" + std::to_string(i) + " CDATA \"1\">";
  out += "]>";
  std::string body;
  for (int i = 0; i < count; ++i) body += entry;
  return out + body;
}

std::string dtd_sitemap(bool hostile) {
  std::string doc = defaulted("urlset", "url", hostile, "", 0);
  std::string entries;
  for (int i = 0; i < 20; ++i)
    entries += "<url><loc>http://a.test/" + std::to_string(i) + "</loc></url>";
  return doc + urlset(entries);
}

const std::string kItem = "<g:id>1</g:id><title>Tea</title><link>https://a.test/p</link></item>";

std::string rss(const std::string& items) {
  return "<rss xmlns:g=\"http://base.google.com/ns/1.0\"><channel>" + items + "</channel></rss>";
}

std::string crowded_feed(bool hostile) {
  return "<?xml version=\"1.0\"?>" + rss(tag("item", hostile, "=\"1\"") + kItem);
}

std::string dtd_feed(bool hostile) {
  std::string items;
  for (int i = 0; i < 20; ++i)
    items += "<item><g:id>" + std::to_string(i) + "</g:id><title>Tea</title><link>https://a.test/" +
             std::to_string(i) + "</link></item>";
  return defaulted("rss", "item", hostile, "", 0) + rss(items);
}

std::string workbook(bool hostile) {
  const std::string sheet =
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<sheetData>" +
      tag("row r=\"1\"", hostile, "=\"1\"") +
      "<c r=\"A1\" t=\"inlineStr\"><is><t>Address</t></is></c></row><row r=\"2\"><c r=\"A2\" "
      "t=\"inlineStr\"><is><t>https://a.test/</t></is></c></row></sheetData></worksheet>";
  const std::pair<const char*, std::string> parts[] = {
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
      {"xl/workbook.xml",
       "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
       "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
       "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", sheet},
  };
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("zelto-bench-row-" + std::to_string(hostile) + ".xlsx"))
                               .string();
  std::filesystem::remove(path);
  int err = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &err);
  for (const auto& [name, text] : parts) {
    zip_source_t* src = zip_source_buffer(zip, text.data(), text.size(), 0);
    zip_file_add(zip, name, src, ZIP_FL_OVERWRITE);
  }
  zip_close(zip);
  std::ifstream in(path, std::ios::binary);
  std::string out{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove(path);
  return out;
}

// A page of 200 tags of exactly 256 distinct names each (hostile), or of
// the same attributes on sixteen times as many tags of 16 names (twin).
std::string names_256(bool hostile) {
  const int per_tag = hostile ? 256 : 16;
  std::string body;
  for (int t = 0; t < 200; ++t) {
    const std::string value = "=" + std::to_string(t);
    for (int from = 0; from < 256; from += per_tag)
      body += "<span" + names(per_tag, value, from) + ">s</span>";
  }
  return page("<div>" + body);
}

using Reader = std::function<void(const std::string&)>;

void read_page(const std::string& body) {
  benchmark::DoNotOptimize(zelto::crawl::extract("http://a.test/", body, "text/html"));
}

void read_sitemap(const std::string& body) {
  zelto::crawl::Sitemap s;
  zelto::crawl::read_xml_sitemap(body, "http://a.test/sitemap.xml", 1000, s);
  benchmark::DoNotOptimize(s.count);
}

// The feed's rows go to a database of the benchmark's own, removed at exit.
zelto::sql::Db& feed_db() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "zelto-bench-feed.sqlite";
  static const struct Removed {
    ~Removed() { std::filesystem::remove(path); }
  } removed;
  static zelto::sql::Db db(path.string());
  return db;
}

void read_feed(const std::string& body) {
  zelto::sql::Db& db = feed_db();
  db.execute("DROP TABLE IF EXISTS source_rows");
  db.execute("CREATE TABLE source_rows(source TEXT, kind TEXT, key TEXT, data TEXT)");
  benchmark::DoNotOptimize(zelto::feed::read_products(db, body));
}

void read_workbook(const std::string& body) {
  benchmark::DoNotOptimize(zelto::dataimport::xlsx_tables(body, "bench.xlsx"));
}

void read_facts(const std::string& body) {
  benchmark::DoNotOptimize(zelto::crawl::page_facts("http://a.test/", body));
}

void read_scan(const std::string& body) {
  benchmark::DoNotOptimize(zelto::checks::scan_html(body));
}

double seconds(const Reader& read, const std::string& body) {
  const auto start = std::chrono::steady_clock::now();
  read(body);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The hostile input and its twin read in turn; their times and ratio.
void against_twin(benchmark::State& state, const std::function<std::string(bool)>& input,
                  const Reader& read) {
  const std::string hostile = input(true), twin = input(false);
  double hostile_s = 0, twin_s = 0;
  for (auto _ : state) {
    twin_s += seconds(read, twin);
    hostile_s += seconds(read, hostile);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["hostile_ms"] = hostile_s * 1000 / n;
  state.counters["twin_ms"] = twin_s * 1000 / n;
  state.counters["ratio"] = hostile_s / twin_s;
  state.counters["MB"] = static_cast<double>(hostile.size()) / 1e6;
}

const struct {
  const char* name;
  std::string (*input)(bool);
  void (*read)(const std::string&);
} kCases[] = {
    {"page/utf7_crowded", utf7_page, read_page},
    {"page/utf16_crowded", [](bool h) { return utf16le(page(tag("div", h))); }, read_page},
    {"sitemap/utf7_crowded", utf7_sitemap, read_sitemap},
    {"sitemap/dtd_defaults", dtd_sitemap, read_sitemap},
    {"feed/crowded_item", crowded_feed, read_feed},
    {"feed/dtd_defaults", dtd_feed, read_feed},
    {"workbook/crowded_row", workbook, read_workbook},
    {"names_256/crawl", names_256, read_page},
    {"names_256/page_facts", names_256, read_facts},
    {"names_256/scan", names_256, read_scan},
};

const int kRegistered = [] {
  for (const auto& c : kCases) {
    benchmark::RegisterBenchmark(c.name, [c](benchmark::State& state) {
      against_twin(state, c.input, c.read);
    })->Unit(benchmark::kMillisecond);
  }
  return 0;
}();

}  // namespace
