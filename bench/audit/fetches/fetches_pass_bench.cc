// run_checks over a stored crawl of 10,000 pages with the probe rows an
// extra fetch step leaves, the answers of a check of links to other sites,
// the sitemaps the crawl read (two sitemaps listing every page, one listing
// 500 URLs the crawl did not fetch) and AMP pairs (every 100th page an AMP
// page named by the next): the after-crawl fetch, external links, sitemap and
// AMP groups together with the floor (a group that only has each page read,
// parsed and scanned) against the floor alone. Each run happens in a child
// process, so its peak RSS is its own; the counters give both and their ratios
// to the floor measured in the same run (the fastest of three runs of each).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "audit/driver/driver.h"
#include "common/audit_child.h"
#include "common/stored_pages.h"
#include "core/digest.h"
#include "crawl/crawler/store/finish.h"
#include "crawl/crawler/store/store.h"

namespace {

namespace fs = std::filesystem;
using namespace zelto;

constexpr int kPages = 10000;

// A shop page of some 400 words: head tags, a viewport, social tags, a list,
// a table, images; every 40th page carries a fault or two.
std::string page_html(int i) {
  const std::string n = std::to_string(i);
  const bool amp = i % 100 == 2;
  std::string h = std::string("<!DOCTYPE html><html lang=en") + (amp ? " amp" : "") +
                  "><head><meta charset=utf-8>"
                  "<meta name=viewport content='width=device-width, initial-scale=1'>"
                  "<title>Loose-leaf tea number " +
                  n +
                  " | Harbor Tea Co.</title>"
                  "<meta name=description content='Tea " +
                  n +
                  ": a loose-leaf tea from a small "
                  "garden, picked in spring, rolled by hand and packed fresh in Port Alder.'>"
                  "<link rel=canonical href='https://bench.test/p" +
                  n +
                  "'>"
                  "<meta property=og:title content='Tea " +
                  n +
                  "'><meta property=og:type "
                  "content=product><meta property=og:image content=/i.png>"
                  "<meta property=og:url content='https://bench.test/p" +
                  n + "'>";
  if (i % 100 == 3) h += "<link rel=amphtml href='/p" + std::to_string(i - 1) + "'>";
  if (i % 40 == 0) h += "<div>early</div><meta name=robots content=noindex>";
  h += "</head><body><header><nav><ul><li><a href=/>Home</a></li><li><a href=/shop>Shop</a>"
       "</li></ul></nav></header><main><h1>Tea number " +
       n + " from the spring harvest</h1>";
  for (int p = 0; p < 12; ++p) {
    h += "<h2>Brewing step " + std::to_string(p) +
         "</h2><p>Green tea, oolong and black tea "
         "leaves are steeped in water at " +
         std::to_string(70 + p) +
         " degrees for two to "
         "three minutes, then poured off so the leaves can be brewed again. <a href=/p" +
         std::to_string((i + p) % kPages) + ">Next tea</a> <img src=/t" + std::to_string(p) +
         ".png alt='Tea leaves'></p>";
  }
  h += "<table><tr><th>Water</th><th>Time</th></tr><tr><td>80</td><td>2 min</td></tr></table>";
  if (i % 40 == 1) h += "<center>Sale ends March 3, 2024!!!</center><li>stray</li>";
  return h + "</main><footer><p>Harbor Tea Co.</p></footer></body></html>";
}

// The rows of an extra fetch step: three host variants whose robots.txt
// differs, 50 mobile pages (each a whole shop page, so each names its
// desktop page as canonical), a key file and 200 pages rendered again,
// every 10th losing its navigation: 23 findings.
void add_probes(crawl::Store& st) {
  st.setting("host_variants", "https://www.bench.test,http://bench.test,http://www.bench.test");
  st.setting("indexnow_key", "abcd1234");
  const std::string ins = "INSERT INTO probes VALUES(?,?,?,?,?,?)";
  for (const char* v : {"https://www.bench.test", "http://bench.test", "http://www.bench.test"}) {
    st.db.execute(ins, {std::string(v) + "/robots.txt", 200, "", "host variant robots.txt",
                        "text/plain", sql::Blob{"User-agent: *\nDisallow: /x\n"}});
  }
  for (int i = 0; i < 50; ++i) {
    const std::string n = std::to_string(i);
    const std::string back = i % 2 ? "https://m.bench.test/p" + n : "https://bench.test/p" + n;
    st.db.execute(
        ins, {"https://m.bench.test/p" + n, 200, "", "mobile alternate", "text/html",
              sql::Blob{"{\"desktop\": \"https://bench.test/p" + n +
                        "\", \"href\": \"https://m.bench.test/p" + n +
                        "\", \"content_type\": \"text/html\"}\n<link rel=canonical href='" + back +
                        "'>" + page_html(i)}});
  }
  st.db.execute(ins, {"https://bench.test/abcd1234.txt", 200, "", "indexnow key file", "text/plain",
                      sql::Blob{"abcd1234"}});
  for (int i = 0; i < 200; ++i) {
    const std::string url = "https://bench.test/p" + std::to_string(i);
    st.db.execute("INSERT INTO rendered(url, state) VALUES(?, 'rendered')", {url});
    st.db.execute(ins, {url, 1, "", "rendered without blocked resources", "application/json",
                        sql::Blob{std::string("{\"blocked\": [\"https://cdn.test/a.js\"], "
                                              "\"unreachable\": [], \"allowed\": [400, 14], "
                                              "\"refused\": [400, ") +
                                  (i % 10 ? "14" : "2") + "]}"}});
  }
}

// The answers of a check of links to other sites: every page links to two
// of 2,000 targets on 400 hosts; most answer 200, some 404, 403 or 503,
// some redirect (ending well, on a 404 or past ten hops), a few hosts do
// not resolve.
void add_external(crawl::Store& st) {
  constexpr int kTargets = 2000;
  st.setting("external", "yes");
  for (int t = 0; t < kTargets; ++t) {
    const std::string url =
        "https://site" + std::to_string(t % 400) + ".test/page" + std::to_string(t);
    sql::Value status = 200, final_status = 200, hops = 0, error = "";
    std::string final_url = url;
    switch (t % 20) {
      case 1:
        status = final_status = 404;
        break;
      case 2:
        status = final_status = 403;
        break;
      case 3:
        status = final_status = 503;
        break;
      case 4:
        status = 301;
        hops = 1;
        final_url = url + "/new";
        break;
      case 5:
        status = 301;
        final_status = 404;
        hops = 2;
        final_url = url + "/gone";
        break;
      case 6:
        status = 301;
        final_status = 302;
        hops = 10;
        final_url = url + "/10";
        break;
      case 7:
        status = final_status = sql::Value();
        error = "ConnectError: Name or service not known: site" + std::to_string(t % 400) + ".test";
        break;
      default:
        break;
    }
    st.db.execute("INSERT INTO external VALUES(?,?,?,?,?,?,?,?)",
                  {url, status, final_url, final_status, hops, error, "text/html", 40});
  }
  for (int i = 0; i < kPages; ++i) {
    const std::string src = "https://bench.test/p" + std::to_string(i);
    for (int k : {i % kTargets, (i * 7 + 3) % kTargets}) {
      st.db.execute(
          "INSERT INTO links(src, dst) VALUES(?,?)",
          {src, "https://site" + std::to_string(k % 400) + ".test/page" + std::to_string(k)});
    }
  }
}

// The crawl's sitemap phase: an index naming two sitemaps that list every
// page (the second a page in twenty again), and a third listing 500 URLs the
// page limit left unfetched.
void add_sitemaps(crawl::Store& st) {
  const std::string file =
      "INSERT INTO sitemaps(url,status,content_type,size,kind,n_urls,error,source) "
      "VALUES(?,200,'application/xml',?,?,?,'',?)";
  const std::string index = "https://bench.test/sitemap_index.xml";
  st.db.execute(file, {index, 300, "index", 3, "robots.txt"});
  const std::vector<std::string> maps = {"https://bench.test/sitemap-1.xml",
                                         "https://bench.test/sitemap-2.xml",
                                         "https://bench.test/sitemap-3.xml"};
  for (const auto& m : maps) st.db.execute(file, {m, 500000, "urlset", 5000, index});
  for (int i = 0; i < kPages; ++i) {
    const std::string url = "https://bench.test/p" + std::to_string(i);
    st.db.execute("INSERT INTO sitemap_entries VALUES(?,?)", {maps[i % 2], url});
    if (i % 20 == 0) st.db.execute("INSERT INTO sitemap_entries VALUES(?,?)", {maps[1], url});
  }
  for (int i = 0; i < 500; ++i) {
    st.db.execute("INSERT INTO sitemap_entries VALUES(?,?)",
                  {maps[2], "https://bench.test/later/" + std::to_string(i)});
  }
}

struct Site {
  fs::path root, run, floor, groups;
  Site() {
    root = fs::temp_directory_path() / ("zelto-fetches-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    run = root / "run";
    fs::create_directories(run);
    {
      crawl::Store st(run / "crawl.sqlite");
      bench::store_pages(st, kPages, page_html);
      add_probes(st);
      add_external(st);
      add_sitemaps(st);
      st.db.commit();
      crawl::finish(st, run, "https://bench.test/p0");
    }
    floor = engine("floor", {{ZELTO_FLOOR_GROUP, "libchecks.indexation.so"}});
    const fs::path app = fs::path(ZELTO_ENGINE_DIR) / "app";
    groups = engine("groups", {{ZELTO_FLOOR_GROUP, "libchecks.indexation.so"},
                               {app / "libchecks.fetches.so", "libchecks.fetches.so"},
                               {app / "libchecks.external.so", "libchecks.external.so"},
                               {app / "libchecks.sitemaps.so", "libchecks.sitemaps.so"},
                               {app / "libchecks.amp.so", "libchecks.amp.so"}});
  }
  // An engine folder with the engine's libraries and only the groups given.
  fs::path engine(const std::string& name,
                  const std::vector<std::pair<fs::path, std::string>>& group_files) {
    return bench::engine_folder(root, name, fs::path(ZELTO_ENGINE_DIR) / "app", group_files);
  }
  ~Site() { fs::remove_all(root); }
};

Site& site() {
  static Site s;
  return s;
}

void BM_GroupsAgainstFloor(benchmark::State& state) {
  site();  // built once, before timing
  bench::race_against_floor(state, bench::audit_runner("floor", site().run, site().floor),
                            bench::audit_runner("groups", site().run, site().groups));
  state.counters["pages"] = kPages;
}
BENCHMARK(BM_GroupsAgainstFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
