// The shape of a generated site: which pages exist, what each lists and
// links to. Everything follows from the page count and the seed, so one
// seed always gives the same site.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelto::gensite {

enum class PageKind { Home, Static, BlogIndex, Category, Article, Help };

struct Page {
  PageKind kind = PageKind::Static;
  std::string path;  // URL path, "/" or ending in "/"; written as <path>index.html
  std::string title;
  std::string date;        // last change, YYYY-MM-DD
  int category = -1;       // listings and articles: index into SitePlan::categories
  int number = 1;          // listings: page number; 1 is the listing's own path
  int last = 1;            // listings: how many pages the listing has
  std::vector<int> items;  // listings: the articles shown; articles: related articles
  std::vector<std::string> paragraphs;
  int image = 0;  // articles: index of the shared photo
  // Realistic sites, articles: links beyond the related ones, each a path of
  // another article without its last slash (the server answers with a
  // redirect), of a page that does not exist (404) or of an article.
  std::vector<std::string> more_links;
};

struct Category {
  std::string name;
  std::string slug;
  std::vector<int> articles;  // page indexes, newest first
};

struct SitePlan {
  std::vector<Page> pages;  // pages[0] is the home page
  std::vector<Category> categories;
  std::vector<int> menu;    // page indexes in the top menu
  std::vector<int> footer;  // page indexes in the footer
  int photos = 0;           // shared images /assets/img/photo-<n>.png, n from 1
};

inline constexpr int kPerListing = 10;

// What a plan holds beyond its pages' count and seed.
struct PlanOptions {
  // Articles with 30 to 80 links in all (menus included), some of them
  // redirects and broken links, and one article in twenty a near-duplicate
  // of the one before it, as the pages of a real site are.
  bool realistic = false;
};

// Throws zelto::Error when pages is below 1.
SitePlan plan_site(int pages, uint64_t seed, const PlanOptions& options = {});

// The listing page path: "/blog/" for 1, "/blog/page/3/" for 3.
std::string listing_path(const std::string& first, int number);

}  // namespace zelto::gensite
