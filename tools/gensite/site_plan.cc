/*
 * Turns a page count and a seed into a SitePlan with exactly that many pages. plan_site finds the
 * largest number of articles whose blog still fits and fills the remainder with help pages; counts
 * too low for a blog go to plan_small. One Random runs through all steps, so adding, dropping or
 * moving a draw changes everything planned after it. Pages are appended in a fixed order (home,
 * static, help, articles, listings) and refer to each other by index, so nothing may be inserted
 * or removed in between later.
 */
#include "site_plan.h"

#include <algorithm>

#include "core/errors.h"

namespace zelto::gensite {
namespace {

// Each word must start with a lowercase ASCII letter, because capitalized() relies on it. Adding
// or moving words changes what a seed produces.
const char* const kWords[] = {
    "garden",  "river",   "quiet",   "bright",  "market",  "window", "harbor", "copper",  "meadow",
    "lantern", "orchard", "pebble",  "summit",  "valley",  "willow", "canvas", "compass", "feather",
    "granite", "hollow",  "island",  "journey", "kettle",  "ladder", "mirror", "needle",  "ocean",
    "paper",   "ribbon",  "saddle",  "timber",  "velvet",  "wander", "yellow", "anchor",  "basket",
    "candle",  "dawn",    "ember",   "forest",  "guide",   "honest", "inland", "jasmine", "kindle",
    "linen",   "maple",   "north",   "olive",   "prairie", "rapid",  "silver", "thistle", "upland",
    "vivid",   "winter",  "autumn",  "breeze",  "cedar",   "delta",  "echo",   "fern",    "glacier",
    "hazel",   "iron",    "juniper", "kestrel", "lagoon",  "marble", "nectar", "oak",     "pine",
    "quartz",  "reed",    "stone",   "tide",    "umber",   "vine",   "wheat",  "zephyr",  "simple",
    "careful", "modern",  "classic", "gentle",  "steady",  "open",   "small",  "notes",   "ideas",
    "lessons", "stories", "methods", "habits",  "plans",   "tools",
};
const char* const kCategoryNames[] = {
    "News",   "Guides", "Recipes", "Travel", "Gardening", "Workshop",
    "Health", "Money",  "Reviews", "Events", "Science",   "Culture",
};
const char* const kStaticPages[][2] = {
    {"/about/", "About us"}, {"/contact/", "Contact"}, {"/privacy/", "Privacy policy"}};
const char* const kHelpPages[][2] = {
    {"/help/faq/", "Frequently asked questions"},
    {"/help/shipping/", "Shipping and returns"},
    {"/help/accessibility/", "Accessibility"},
};
// Sets both the number of photo files and the range of Page::image, so every article's image has a
// file.
constexpr int kPhotos = 8;
// An upper limit: repeated picks are dropped, so an article may have fewer.
constexpr int kRelated = 3;
constexpr int kFirstDay = 19358;  // 2023-01-01 as days since 1970-01-01
constexpr int kDaySpan = 540;
// Realistic articles: links beyond the related ones (with the menus and
// breadcrumbs, 30 to 80 in all), how often one of them is a redirect or a
// broken link, and how often an article repeats the one before it.
constexpr int kMoreLinksLow = 12;
constexpr int kMoreLinksHigh = 50;
constexpr int kRedirectOneIn = 24;
constexpr int kBrokenOneIn = 80;
constexpr int kDuplicateOneIn = 20;

// splitmix64: small, fast, and the same on every compiler and library.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  // The constant is added before mixing, so a seed of 0 works like any other.
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // n must be above 0, since it is the divisor.
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  // Both ends are included: between(2, 5) is 2 + below(4), giving 2 to 5.
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  std::string word() { return kWords[below(std::size(kWords))]; }

 private:
  uint64_t state_;
};

// Shifts the first letter by the distance from 'a' to 'A', which is right only for a lowercase
// ASCII letter.
std::string capitalized(std::string w) {
  if (!w.empty()) w[0] = static_cast<char>(w[0] - 'a' + 'A');
  return w;
}

// Only changes case; spaces stay, and plan_site turns them into hyphens for articles. The unsigned
// char matters because std::tolower is undefined for negative values.
std::string lower_slug(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return name;
}

// Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
std::string date_of(int days) {
  // Counts from 0000-03-01, so years start in March and a leap day falls at the end of one. For
  // day 19358: z = 738826, era = 5, doe = 8341, yoe = 22, doy = 306 and mp = 10, which gives day
  // 1, month 1 and year 22 + 2000 + 1, or 2023-01-01.
  int z = days + 719468, era = z / 146097, doe = z - era * 146097;
  int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  int d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9,
      y = yoe + era * 400 + (m <= 2);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

// Rounds up, and an empty listing still has one page: 0 and 10 items give 1, 11 items give 2.
int pages_for(int items) {
  return std::max(1, (items + kPerListing - 1) / kPerListing);
}

// One category per 60 pages, at least 2 and no more than there are names: 100 pages give 2, 600
// give 10.
int category_count(int pages) {
  return std::clamp(pages / 60, 2, static_cast<int>(std::size(kCategoryNames)));
}

// Pages of a blog with this many articles spread over c categories.
int blog_size(int articles, int c) {
  // Counts the static pages, the home page, the articles and the blog listing; the loop adds the
  // category listings. It must match what plan_site appends, or the site misses the requested
  // count. The first articles % c categories hold one article more, as dealing in turn leaves
  // them. For 25 articles in 2 categories: 4 + 25 + 3 + 2 + 2 = 36.
  int total = static_cast<int>(std::size(kStaticPages)) + 1 + articles + pages_for(articles);
  for (int k = 0; k < c; ++k) total += pages_for(articles / c + (k < articles % c));
  return total;
}

Page make_page(PageKind kind, std::string path, std::string title, std::string date) {
  Page p;
  p.kind = kind;
  p.path = std::move(path);
  p.title = std::move(title);
  p.date = std::move(date);
  return p;
}

std::vector<std::string> paragraphs(Random& rng) {
  std::vector<std::string> out(rng.between(2, 5));
  for (auto& text : out) {
    int sentences = rng.between(3, 6);
    for (int s = 0; s < sentences; ++s) {
      int words = rng.between(6, 14);
      std::string sentence = capitalized(rng.word());
      for (int w = 1; w < words; ++w) sentence += " " + rng.word();
      text += (s ? " " : "") + sentence + ".";
    }
  }
  return out;
}

// Only a home page and a few plain pages: sites too small for a blog.
SitePlan plan_small(int pages, Random& rng) {
  SitePlan plan;
  std::string today = date_of(kFirstDay + kDaySpan);
  plan.pages.push_back(make_page(PageKind::Home, "/", "Home", today));
  for (int i = 1; i < pages; ++i) {
    Page p = make_page(PageKind::Static, "/page-" + std::to_string(i) + "/",
                       capitalized(rng.word()) + " " + rng.word(), today);
    p.paragraphs = paragraphs(rng);
    plan.pages.push_back(std::move(p));
  }
  for (int i = 0; i < pages; ++i) plan.menu.push_back(i);
  return plan;
}

// Appends the pages of one listing in a row, so the index of its first page is the size of
// plan.pages before the call. An empty article list still gives one page.
void add_listing(SitePlan& plan, PageKind kind, const std::string& first, const std::string& title,
                 int category, const std::vector<int>& articles, std::string date) {
  int last = pages_for(static_cast<int>(articles.size()));
  for (int n = 1; n <= last; ++n) {
    Page p = make_page(kind, listing_path(first, n),
                       n == 1 ? title : title + " – page " + std::to_string(n), date);
    p.category = category;
    p.number = n;
    p.last = last;
    // Both ends are clamped, so the last page may be short: with 25 articles, page 3 takes
    // positions 20 to 24.
    auto from = articles.begin() + std::min<size_t>(articles.size(), (n - 1) * kPerListing);
    auto to = articles.begin() + std::min<size_t>(articles.size(), n * kPerListing);
    p.items.assign(from, to);
    plan.pages.push_back(std::move(p));
  }
}

}  // namespace

// Outside the unnamed namespace because the file writer calls it too, so its links match the
// planned paths.
std::string listing_path(const std::string& first, int number) {
  return number == 1 ? first : first + "page/" + std::to_string(number) + "/";
}

namespace {

// The extra links of a realistic article: mostly other articles, some of
// them without the last slash (a redirect), some to pages that are gone.
void add_more_links(SitePlan& plan, int first_article, int articles, Random& rng) {
  for (int i = 0; i < articles; ++i) {
    Page& p = plan.pages[first_article + i];
    // The first article has none before it to copy. The copy may itself be a copy, so runs of
    // equal articles can occur.
    if (i > 0 && rng.below(kDuplicateOneIn) == 0)
      p.paragraphs = plan.pages[first_article + i - 1].paragraphs;
    for (int n = rng.between(kMoreLinksLow, kMoreLinksHigh); n > 0; --n) {
      // The reference stays valid because nothing in this loop adds to plan.pages. The draw covers
      // all articles, so a link may repeat or lead back to the article itself.
      const std::string& other = plan.pages[first_article + rng.below(articles)].path;
      if (rng.below(kBrokenOneIn) == 0) {
        p.more_links.push_back(other + "gone-" + std::to_string(rng.below(1000)) + "/");
      } else if (rng.below(kRedirectOneIn) == 0) {
        // Dropping the last slash makes the redirect. This draw happens only when the link was not
        // made a broken one.
        p.more_links.push_back(other.substr(0, other.size() - 1));
      } else {
        p.more_links.push_back(other);
      }
    }
  }
}

}  // namespace

SitePlan plan_site(int pages, uint64_t seed, const PlanOptions& options) {
  if (pages < 1) throw Error("A site needs at least one page; give --pages a number of 1 or more.");
  Random rng(seed);
  int c = category_count(pages);
  // Below 120 pages c is 2, and the smallest blog then has 4 + 1 + 1 + 1 + 1 = 8 pages, so 7 or
  // fewer get the plain site.
  if (pages < blog_size(1, c)) return plan_small(pages, rng);

  int articles = 1;
  while (blog_size(articles + 1, c) <= pages) ++articles;
  // An article can also open a new blog listing page and a new category page, so the size grows by
  // at most 3 per step. With 30 pages and 2 categories, 20 articles make 28 pages and 21 make 31,
  // which leaves 2 help pages.
  int help = pages - blog_size(articles, c);  // 0 to 2: one more article would overshoot

  SitePlan plan;
  plan.photos = kPhotos;
  std::string newest = date_of(kFirstDay + kDaySpan);
  plan.pages.push_back(make_page(PageKind::Home, "/", "Home", newest));
  for (const auto& [path, title] : kStaticPages)
    plan.pages.push_back(make_page(PageKind::Static, path, title, date_of(kFirstDay)));
  for (auto& page : plan.pages)
    if (page.kind == PageKind::Static) page.paragraphs = paragraphs(rng);
  for (int i = 0; i < help; ++i) {
    Page p = make_page(PageKind::Help, kHelpPages[i][0], kHelpPages[i][1], date_of(kFirstDay));
    p.paragraphs = paragraphs(rng);
    plan.pages.push_back(std::move(p));
  }
  for (int k = 0; k < c; ++k)
    plan.categories.push_back({kCategoryNames[k], lower_slug(kCategoryNames[k]), {}});

  // Articles, newest first, dealt to the categories in turn.
  int first_article = static_cast<int>(plan.pages.size());
  std::vector<int> all;
  for (int i = 0; i < articles; ++i) {
    Category& cat = plan.categories[i % c];
    std::string title = capitalized(rng.word());
    for (int w = rng.between(2, 5); w > 0; --w) title += " " + rng.word();
    std::string slug = lower_slug(title);
    std::replace(slug.begin(), slug.end(), ' ', '-');
    // The number at the end keeps paths unique even when two titles match. Dates run back evenly
    // from the newest day: of 100 articles, number 51 (i = 50) lies 270 days back. 1LL keeps the
    // product from overflowing int when there are millions of articles.
    Page p = make_page(
        PageKind::Article, "/blog/" + cat.slug + "/" + slug + "-" + std::to_string(i + 1) + "/",
        title, date_of(kFirstDay + kDaySpan - static_cast<int>(1LL * i * kDaySpan / articles)));
    p.category = i % c;
    p.paragraphs = paragraphs(rng);
    p.image = rng.below(kPhotos);
    // The size before the push_back is the index the new page will have.
    int index = static_cast<int>(plan.pages.size());
    cat.articles.push_back(index);
    all.push_back(index);
    plan.pages.push_back(std::move(p));
  }
  for (int i = 0; i < articles && articles > 1; ++i) {
    Page& p = plan.pages[first_article + i];
    for (int r = 0; r < std::min(kRelated, articles - 1); ++r) {
      // The offset runs from 1 to articles - 1, so an article never picks itself: with 5 articles,
      // i = 3 can reach 4, 0, 1 and 2. A repeated pick is dropped and not drawn again.
      int other = first_article + (i + 1 + rng.below(articles - 1)) % articles;
      if (std::find(p.items.begin(), p.items.end(), other) == p.items.end())
        p.items.push_back(other);
    }
  }

  if (options.realistic) add_more_links(plan, first_article, articles, rng);

  // Taken before the listing is added, so it is the index of the blog's first page. The menu
  // entries for the categories are taken the same way.
  int blog = static_cast<int>(plan.pages.size());
  add_listing(plan, PageKind::BlogIndex, "/blog/", "Blog", -1, all, newest);
  for (int k = 0; k < c; ++k) {
    const Category& cat = plan.categories[k];
    plan.menu.push_back(static_cast<int>(plan.pages.size()));
    // Articles are newest first, so the front one dates the listing. The date is passed by value,
    // which matters because add_listing grows plan.pages and may move the page it came from.
    add_listing(plan, PageKind::Category, "/blog/category/" + cat.slug + "/", cat.name, k,
                cat.articles,
                cat.articles.empty() ? newest : plan.pages[cat.articles.front()].date);
  }
  // The menu ends up as Home, Blog, the categories, About and Contact. Indexes 1 and 2 below rely
  // on the order of kStaticPages and on those pages following the home page directly.
  plan.menu.insert(plan.menu.begin(), {0, blog});
  plan.menu.push_back(1);  // About
  plan.menu.push_back(2);  // Contact
  // Everything between the home page and the first article, which is the static and help pages.
  for (int i = 1; i < first_article; ++i) plan.footer.push_back(i);
  return plan;
}

}  // namespace zelto::gensite
