// zelto-gensite: writes a static site of N pages (home, menus, paginated
// blog listings, articles, shared images and CSS, robots.txt, sitemaps)
// for crawl tests and benchmarks. The same seed always gives the same site.
//
//   zelto-gensite --pages N --out DIR [--seed S] [--base-url URL] [--sitemap-size N]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "site_files.h"
#include "site_plan.h"

namespace {

namespace fs = std::filesystem;
using namespace zelto::gensite;

const char* const kUsage =
    "usage: zelto-gensite --pages N --out DIR [--seed S] [--base-url URL] [--sitemap-size N]\n";
const char* const kHelp =
    "Writes a static site of N pages into DIR, which must be new or empty.\n\n"
    "  --pages N          how many HTML pages (1 or more)\n"
    "  --out DIR          the folder to write\n"
    "  --seed S           chooses the words and links (default 1)\n"
    "  --base-url URL     start of absolute URLs in canonical links, robots.txt and sitemaps\n"
    "                     (default {{origin}}, which zelto-serve fills in with its address)\n"
    "  --sitemap-size N   URLs per child sitemap (default and most 50000)\n";

struct Args {
  long long pages = 0;
  fs::path out;
  unsigned long long seed = 1;
  WriteOptions write;
};

class UsageFailure : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

unsigned long long whole_number(const std::string& option, const std::string& text) {
  char* end = nullptr;
  errno = 0;
  unsigned long long n = std::strtoull(text.c_str(), &end, 10);
  if (text.empty() || text[0] == '-' || *end != '\0' || errno == ERANGE)
    throw UsageFailure("the value \"" + text + "\" of " + option + " is not a whole number");
  return n;
}

Args parse_args(int argc, char** argv) {
  Args a;
  bool have_pages = false, have_out = false;
  std::vector<std::string> words(argv + 1, argv + argc);
  for (size_t i = 0; i < words.size(); ++i) {
    std::string word = words[i], value;
    size_t eq = word.find('=');
    bool inline_value = word.rfind("--", 0) == 0 && eq != std::string::npos;
    if (inline_value) {
      value = word.substr(eq + 1);
      word = word.substr(0, eq);
    }
    auto take = [&]() -> std::string {
      if (inline_value) return value;
      if (i + 1 >= words.size()) throw UsageFailure("the option " + word + " needs a value");
      return words[++i];
    };
    if (word == "-h" || word == "--help") {
      std::cout << kUsage << "\n" << kHelp;
      std::exit(0);
    } else if (word == "--pages") {
      unsigned long long n = whole_number(word, take());
      if (n < 1 || n > 10'000'000) throw UsageFailure("--pages must be from 1 to 10000000");
      a.pages = static_cast<long long>(n);
      have_pages = true;
    } else if (word == "--out") {
      a.out = take();
      have_out = true;
    } else if (word == "--seed") {
      a.seed = whole_number(word, take());
    } else if (word == "--base-url") {
      a.write.base_url = take();
      while (!a.write.base_url.empty() && a.write.base_url.back() == '/')
        a.write.base_url.pop_back();
    } else if (word == "--sitemap-size") {
      unsigned long long n = whole_number(word, take());
      if (n < 1 || n > 50000) throw UsageFailure("--sitemap-size must be from 1 to 50000");
      a.write.sitemap_size = n;
    } else {
      throw UsageFailure("the argument \"" + words[i] + "\" is not known");
    }
  }
  if (!have_pages) throw UsageFailure("the option --pages is required");
  if (!have_out) throw UsageFailure("the option --out is required");
  std::error_code ec;
  if (fs::exists(a.out, ec) && !(fs::is_directory(a.out, ec) && fs::is_empty(a.out, ec)))
    throw UsageFailure("the folder " + a.out.string() +
                       " is not empty; give a new or empty folder so nothing in it is overwritten");
  a.write.out = a.out;
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  try {
    args = parse_args(argc, argv);
  } catch (const UsageFailure& e) {
    std::fprintf(stderr, "%szelto-gensite: error: %s.\n", kUsage, e.what());
    return 2;
  }
  try {
    SitePlan plan = plan_site(static_cast<int>(args.pages), args.seed);
    size_t files = write_site(plan, args.write);
    std::printf("Wrote %zu pages (%zu files) to %s\n", plan.pages.size(), files,
                args.out.string().c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelto-gensite: %s\n", e.what());
    return 1;
  }
}
