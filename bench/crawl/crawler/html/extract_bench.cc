// extract on realistic pages beside a bare libxml2 parse of the same bytes:
// the ratio of the two is the figure to keep high (extract's own work on
// top of parsing should stay small).
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <string>

#include "crawl/crawler/html/extract.h"

namespace {

// A page of about `bytes` bytes with a menu, a footer and `links` links in
// all, the rest paragraphs of text, with images and a few scripts.
std::string make_page(std::size_t bytes, int links) {
  std::string head =
      "<!DOCTYPE html><html lang='en'><head><meta charset='utf-8'><title>Garden tools and "
      "supplies</title><meta name='description' content='Everything for the garden'>"
      "<link rel='canonical' href='https://shop.example/garden/'><link rel='stylesheet' "
      "href='/css/site.css'><script src='/js/app.js'></script></head><body>"
      "<header class='site-header'><nav class='main-nav'><ul>";
  std::string menu, content, footer;
  int made = 0;
  // The menu takes the first 40 links and the footer up to 30 more, so 300 links leave 230 for the
  // article; with 40 or fewer the menu uses them all.
  for (; made < 40 && made < links; ++made) {
    menu += "<li><a href='/c/" + std::to_string(made) + "'>Category " + std::to_string(made) +
            "</a></li>";
  }
  std::string tail = "</ul></nav></header><main><article>";
  std::string end = "</article></main><footer class='site-footer'>";
  for (int i = 0; i < 30 && made < links; ++i, ++made) {
    footer += "<a href='/info/" + std::to_string(i) + "'>Info " + std::to_string(i) + "</a> ";
  }
  footer += "</footer><script>window.dataLayer=[];</script></body></html>";
  std::size_t fixed = head.size() + menu.size() + tail.size() + end.size() + footer.size();
  int remaining = links - made;
  std::string paragraph =
      "<p>Sturdy tools make the work lighter: a spade with an ash handle, a fork for heavy "
      "soil, and shears that stay sharp through the season. <img src='/img/p.jpg' "
      "srcset='/img/p-1.jpg 1x, /img/p-2.jpg 2x' alt='tools'><br>Order before noon for "
      "delivery the next day.</p>\n";
  // The test keeps the unsigned subtraction from wrapping when the frame alone is larger than
  // `bytes`; one paragraph is then written. The 40 leaves room for a link beside each paragraph,
  // so the size comes out near `bytes`, not equal to it.
  std::size_t paragraphs = bytes > fixed ? (bytes - fixed) / (paragraph.size() + 40) : 1;
  for (std::size_t i = 0; i < paragraphs; ++i) {
    content += paragraph;
    // The gap is worked out anew from the links still left, so it widens: some 1,660 paragraphs
    // and 230 links give every 7th paragraph a link, then every 14th once 115 are left. More links
    // than paragraphs divides to 0, which max raises to 1 so that % has no zero divisor.
    if (remaining > 0 && i % std::max<std::size_t>(1, paragraphs / remaining) == 0) {
      content += "<a href='/p/" + std::to_string(remaining) + "'>Product " +
                 std::to_string(remaining) + "</a>";
      --remaining;
    }
  }
  // Places what the widening gaps left over, so the page holds `links` links in all.
  for (; remaining > 0; --remaining)
    content += "<a href='/p/x" + std::to_string(remaining) + "'>x</a>";
  return head + menu + tail + content + end + footer;
}

// The page is built before the loop, so the time is that of extract and of destroying its record.
void BM_Extract(benchmark::State& state) {
  const std::string page = make_page(static_cast<std::size_t>(state.range(0)) * 1024, 300);
  std::size_t links = 0;
  for (auto _ : state) {
    auto record = zelto::crawl::extract("https://shop.example/garden/", page, "text/html",
                                        "text/html; charset=utf-8");
    links = record.links.size();
    benchmark::DoNotOptimize(record);
  }
  state.counters["links"] = static_cast<double>(links);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

// The same size and link count as in BM_Extract give the same bytes, so the two rates compare
// directly.
void BM_HtmlReadMemory(benchmark::State& state) {
  const std::string page = make_page(static_cast<std::size_t>(state.range(0)) * 1024, 300);
  for (auto _ : state) {
    htmlDocPtr doc = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "utf-8",
                                    HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                        HTML_PARSE_NOWARNING | HTML_PARSE_COMPACT);
    benchmark::DoNotOptimize(doc);
    // The caller owns the tree. Freeing it here keeps memory level and is timed, as the record's
    // destruction is in BM_Extract.
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

}  // namespace

BENCHMARK(BM_Extract)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HtmlReadMemory)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
