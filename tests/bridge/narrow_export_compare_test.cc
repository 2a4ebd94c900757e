// A crawl of a small loopback site, or a whole export of it, and an export
// of the same pages saved with five columns, compared as the window
// compares two crawls (issuediff), in either order, over the real engine
// host. The five-column import cannot judge the checks of the columns it
// lacks (a description, an H1, a canonical): those checks are neither new
// nor resolved, and the checks both judged agree, so nothing is.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "core/files.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "engine_process.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;

// Each page of the site: its path, title, description and H1. The
// descriptions of /teas and /about are too short to tell a searcher much,
// which a crawl and a whole export flag and the five-column export cannot
// judge.
struct Page {
  const char* path;
  const char* title;
  const char* description;
  const char* h1;
  int depth;
};
const Page kPages[] = {
    {"/", "Harbor Tea Company, loose-leaf tea from the harbour",
     "Loose-leaf teas blended in small batches by the harbour, sent fresh to your door every "
     "week.",
     "Harbor Tea Company", 0},
    {"/teas", "Our loose-leaf teas, black, green and herbal blends", "Teas.", "Our teas", 1},
    {"/about", "About the blenders of Harbor Tea Company", "About.", "About us", 1},
};

// How one side of the comparison is made.
enum class Made { Crawl, WholeExport, FiveColumns };

const char* name_of(Made m) {
  return m == Made::Crawl ? "a crawl" : m == Made::WholeExport ? "a whole export" : "five columns";
}

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string quoted(const std::vector<std::string>& cells) {
  std::string line;
  for (const std::string& c : cells) line += (line.empty() ? "\"" : ",\"") + c + "\"";
  return line + "\n";
}

// The site's pages as another crawler's Internal export: every column it
// saves by default, or the five a user kept.
std::string export_of(const std::string& site, bool whole) {
  std::string text =
      whole ? quoted({"Address", "Content Type", "Status Code", "Status", "Indexability",
                      "Indexability Status", "Title 1", "Meta Description 1", "Meta Robots 1",
                      "H1-1", "Canonical Link Element 1", "Size (bytes)", "Crawl Depth", "Inlinks",
                      "Redirect URL"})
            : quoted({"Address", "Content Type", "Status Code", "Title 1", "Crawl Depth"});
  for (const Page& p : kPages) {
    const std::string url = site + p.path, depth = std::to_string(p.depth);
    text += whole ? quoted({url, "text/html; charset=UTF-8", "200", "OK", "Indexable", "", p.title,
                            p.description, "index, follow", p.h1, url, "900", depth,
                            p.depth == 0 ? "2" : "1", ""})
                  : quoted({url, "text/html; charset=UTF-8", "200", p.title, depth});
  }
  return text;
}

std::string html_of(const std::string& site, const Page& p) {
  std::string links;
  for (const Page& q : kPages) {
    if (q.path != p.path) links += "<a href='" + std::string(q.path) + "'>" + q.h1 + "</a> ";
  }
  return std::string("<!doctype html><html lang='en'><head><meta charset='utf-8'><title>") +
         p.title + "</title><meta name='description' content='" + p.description +
         "'><link rel='canonical' href='" + site + p.path + "'></head><body><h1>" + p.h1 +
         "</h1><p>Tea from the harbour.</p>" + links + "</body></html>";
}

Json result_of(const Answer& a) {
  auto at = a.out.rfind("RESULT ");
  if (at == std::string::npos) return nullptr;
  return Json::parse(a.out.substr(at + 7, a.out.find('\n', at) - at - 7), nullptr, false);
}

class NarrowExportCompare : public ::testing::Test {
 protected:
  void SetUp() override {
    site = "http://127.0.0.1:" + std::to_string(server.port());
    server.answer("/robots.txt", testkit::Answer::with_status(404));
    for (const Page& p : kPages) server.answer(p.path, testkit::Answer::html(html_of(site, p)));
    engine.env()["ZELTO_LIGHTHOUSE"] = "off";
  }

  // Makes one side; its run folder name.
  std::string make(Made m) {
    Words words = {"crawl", site + "/", "--rps=200"};
    if (m != Made::Crawl) {
      const fs::path file =
          engine.root() / ("export" + std::to_string(++exports)) / "internal_all.csv";
      write(file, export_of(site, m == Made::WholeExport));
      words = {"import", "screamingfrog", file.string(), "--no-grade"};
    }
    Answer a = engine.run(words);
    EXPECT_EQ(a.status, 0) << a.out << a.err;
    const Json result = result_of(a);
    EXPECT_TRUE(result.is_object() && result.contains("run")) << a.out;
    return result.is_object() ? result.value("run", "") : "";
  }

  // Check id -> state in checks_run.
  std::map<std::string, std::string> states(const std::string& run) {
    sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
    std::map<std::string, std::string> out;
    for (const sql::Row& r : db.query("SELECT check_id, state FROM checks_run"))
      out[r[0].as_text()] = r[1].as_text();
    return out;
  }

  std::set<std::string> flagged(const std::string& run) {
    sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
    std::set<std::string> out;
    for (const sql::Row& r : db.query("SELECT DISTINCT check_id FROM findings"))
      out.insert(r[0].as_text());
    return out;
  }

  testkit::FixtureServer server;
  Engine engine;
  std::string site;
  int exports = 0;
};

std::set<std::string> ids_of(const Json& list) {
  std::set<std::string> out;
  for (const Json& e : list) out.insert(e[0].get<std::string>());
  return out;
}

TEST_F(NarrowExportCompare, NothingIsNewOrResolvedByTheColumnsItLacks) {
  const struct {
    Made earlier, later;
  } cases[] = {
      {Made::Crawl, Made::FiveColumns},
      {Made::FiveColumns, Made::Crawl},
      {Made::WholeExport, Made::FiveColumns},
      {Made::FiveColumns, Made::WholeExport},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(name_of(c.earlier)) + ", then " + name_of(c.later));
    const std::string earlier = make(c.earlier), later = make(c.later);
    ASSERT_FALSE(earlier.empty());
    ASSERT_FALSE(later.empty());
    const std::string& full = c.earlier == Made::FiveColumns ? later : earlier;
    const std::string& narrow = c.earlier == Made::FiveColumns ? earlier : later;
    // The full side flags checks the five columns cannot judge: the
    // comparison has something to keep apart.
    const std::map<std::string, std::string> narrow_states = states(narrow);
    std::set<std::string> unjudged;
    for (const std::string& id : flagged(full)) {
      auto it = narrow_states.find(id);
      if (it != narrow_states.end() && it->second == "cant") unjudged.insert(id);
    }
    EXPECT_FALSE(unjudged.empty()) << "the full side flags nothing the five columns lack";
    // The missing description and missing H1 checks, which once flagged
    // every page of such an export.
    for (const char* id : {"ON-018", "ON-001"}) {
      EXPECT_EQ(narrow_states.count(id) ? narrow_states.at(id) : "", "cant") << id;
    }

    Answer a = engine.run({"issuediff", "get", later + "\t" + earlier});
    ASSERT_EQ(a.status, 0) << a.err;
    const Json diff = Json::parse(a.out, nullptr, false);
    ASSERT_TRUE(diff.is_object()) << a.out;
    ASSERT_EQ(diff["known"], true) << a.out;
    EXPECT_EQ(ids_of(diff["new"]), std::set<std::string>{}) << diff.dump();
    EXPECT_EQ(ids_of(diff["fixed"]), std::set<std::string>{}) << diff.dump();
    for (const std::string& id : unjudged) {
      EXPECT_FALSE(diff["was_urls"].contains(id)) << id << " " << diff.dump();
    }
  }
}

}  // namespace
}  // namespace zelto::testing
