// zelto-gensite: writes a static site of N pages (home, menus, paginated
// blog listings, articles, shared images and CSS, robots.txt, sitemaps)
// for crawl tests and benchmarks. The same seed always gives the same site.
//
//   zelto-gensite --pages N --out DIR [--seed S] [--base-url URL] [--sitemap-size N]
//                 [--realistic]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/options.h"
#include "site_files.h"
#include "site_plan.h"

namespace {

namespace fs = std::filesystem;
using namespace zelto::gensite;

// Turns the command line into a checked Args, plans the whole site in memory and then writes it to
// disk. parse_args() refuses bad values by throwing before plan_site() or write_site() runs, so a
// refused command leaves the folder as it was.
struct Args {
  long long pages = 0;
  fs::path out;
  unsigned long long seed = 1;
  WriteOptions write;
  PlanOptions plan;
};

zelto::OptionParser make_parser() {
  zelto::OptionParser parser(
      "zelto-gensite", "Writes a static site of N pages into DIR, which must be new or empty.");
  parser.option("--pages", "how many HTML pages (1 or more)",
                {.type = zelto::OptionType::Int, .required = true, .metavar = "N"});
  parser.option("--out", "the folder to write", {.required = true, .metavar = "DIR"});
  parser.option("--seed", "chooses the words and links (default 1)",
                {.default_value = "1", .type = zelto::OptionType::Int, .metavar = "S"});
  parser.option("--base-url",
                "start of absolute URLs in canonical links, robots.txt and sitemaps (default "
                "{{origin}}, which zelto-serve fills in with its address)",
                {.metavar = "URL"});
  parser.option("--sitemap-size", "URLs per child sitemap (default and most 50000)",
                {.type = zelto::OptionType::Int, .metavar = "N"});
  parser.flag("--realistic",
              "articles with 30 to 80 links, some of them redirects and broken links, and "
              "near-duplicate articles");
  return parser;
}

Args parse_args(int argc, char** argv) {
  zelto::OptionParser parser = make_parser();
  zelto::Options o = parser.parse(argc, argv);
  // Throws, so nothing after a refused check runs; the usage text goes along with the reason.
  auto refuse = [&](const std::string& why) { throw zelto::UsageError(why, parser.usage()); };
  Args a;
  a.pages = o.get_int("pages");
  // The upper limit also keeps the number within an int, which run() casts it to.
  if (a.pages < 1 || a.pages > 10'000'000) refuse("--pages must be from 1 to 10000000");
  a.out = o.get("out");
  // Checked before the cast below, which would turn -1 into a huge seed.
  if (o.get_int("seed") < 0) refuse("--seed must be a whole number, 0 or more");
  a.seed = static_cast<unsigned long long>(o.get_int("seed"));
  if (auto base = o.maybe("base_url")) {
    a.write.base_url = *base;
    while (!a.write.base_url.empty() && a.write.base_url.back() == '/') a.write.base_url.pop_back();
  }
  if (o.maybe("sitemap_size")) {
    long long n = o.get_int("sitemap_size");
    // Tested while still signed; as a size_t, a negative number would look like a very large one.
    if (n < 1 || n > 50000) refuse("--sitemap-size must be from 1 to 50000");
    a.write.sitemap_size = static_cast<std::size_t>(n);
  }
  std::error_code ec;
  // A path that does not exist passes, while an existing plain file is refused like a full folder.
  // If the folder cannot be read, is_empty gives false and it is refused too.
  if (fs::exists(a.out, ec) && !(fs::is_directory(a.out, ec) && fs::is_empty(a.out, ec)))
    refuse("the folder " + a.out.string() +
           " is not empty; give a new or empty folder so nothing in it is overwritten");
  a.write.out = a.out;
  a.plan.realistic = o.flag("realistic");
  return a;
}

int run(int argc, char** argv) {
  Args args = parse_args(argc, argv);
  SitePlan plan = plan_site(static_cast<int>(args.pages), args.seed, args.plan);
  // Returns the number of files, which is reported next to the number of pages because robots.txt,
  // sitemaps, images and CSS are files as well.
  size_t files = write_site(plan, args.write);
  std::printf("Wrote %zu pages (%zu files) to %s\n", plan.pages.size(), files,
              args.out.string().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return zelto::run_main("zelto-gensite", run, argc, argv);
}
