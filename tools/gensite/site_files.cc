/*
 * Renders a finished SitePlan to disk. Writer::run drives the work: page() joins the header, main
 * part and footer of each page, then the assets, robots.txt and the sitemaps follow. Every file
 * goes through put(), which creates its folder and counts it. Pages refer to each other by index
 * into plan_.pages, so the plan must be complete before writing starts. A failed write throws and
 * ends the run, leaving the files already written in place.
 */
#include "site_files.h"

#include <algorithm>
#include <fstream>

#include "core/errors.h"
#include "core/text.h"
#include "png.h"

namespace zelto::gensite {
namespace {

namespace fs = std::filesystem;

const char* const kStyleSheet =
    R"(body { font: 16px/1.5 system-ui, sans-serif; margin: 0; color: #222; }
header, footer { background: #f4f1ea; padding: 1rem 2rem; }
header img { vertical-align: middle; }
nav a { margin-right: 1rem; }
main { max-width: 46rem; margin: 2rem auto; padding: 0 1rem; }
.breadcrumbs { font-size: 0.9rem; }
.pagination a, .pagination span { margin-right: 0.5rem; }
figure img { max-width: 100%; height: auto; }
)";

const char* const kLogo =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">)"
    R"(<circle cx="16" cy="16" r="14" fill="#3a7d44"/><path d="M9 17l5 5 9-11" )"
    R"(stroke="#fff" stroke-width="3" fill="none"/></svg>)"
    "\n";

// ExampleBot is shut out of the whole site, other crawlers only from three path patterns. run()
// appends the Sitemap line because that needs base_url.
const char* const kRobots =
    "User-agent: *\n"
    "Disallow: /search/\n"
    "Disallow: /cart/\n"
    "Disallow: /*?sort=\n"
    "\n"
    "User-agent: ExampleBot\n"
    "Disallow: /\n";

// run() takes the photo index modulo the number of rows, so a ninth photo (index 8) would get the
// first colour again.
const unsigned char kPhotoColours[][3] = {
    {0x3a, 0x7d, 0x44}, {0xd9, 0x8b, 0x2b}, {0x2b, 0x5f, 0xa8}, {0xb8, 0x3b, 0x5e},
    {0x6c, 0x5b, 0x9e}, {0x1f, 0x8a, 0x8a}, {0x9e, 0x7b, 0x4f}, {0x55, 0x55, 0x55},
};

std::string link(const Page& p) {
  return "<a href=\"" + p.path + "\">" + html_escape(p.title) + "</a>";
}

// Images count from 0 and file names from 1, so image 0 is photo-1.png. run() and article() both
// build the name here, which keeps links and files in step.
std::string photo_path(int image) {
  return "/assets/img/photo-" + std::to_string(image + 1) + ".png";
}

class Writer {
 public:
  Writer(const SitePlan& plan, const WriteOptions& options) : plan_(plan), o_(options) {}

  // Returns the count kept by put(). A blog plan of 100 pages with the default sitemap size gives
  // 100 pages, the style sheet, the logo, 8 photos, robots.txt, one child sitemap and the index:
  // 113 files.
  size_t run() {
    for (const Page& p : plan_.pages) put(p.path + "index.html", page(p));
    put("/assets/site.css", kStyleSheet);
    put("/assets/logo.svg", kLogo);
    for (int i = 0; i < plan_.photos; ++i) {
      const auto& rgb = kPhotoColours[i % std::size(kPhotoColours)];
      put(photo_path(i), solid_png(16, 10, rgb[0], rgb[1], rgb[2]));
    }
    put("/robots.txt", std::string(kRobots) + "\nSitemap: " + o_.base_url + "/sitemap.xml\n");
    sitemaps();
    return written_;
  }

 private:
  void put(const std::string& path, const std::string& data) {
    // The leading slash must go: joining an absolute path to o_.out would replace the folder
    // instead of extending it.
    fs::path file = o_.out / path.substr(1);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << data;
    // Closing flushes the buffer, so a full disk shows up in the stream state tested next. The
    // error of create_directories is held in ec until then and ends in the same message.
    out.close();
    if (ec || !out)
      throw FileError("The file " + file.string() +
                      " could not be written; check that the folder is writable and the disk "
                      "has room.");
    ++written_;
  }

  std::string page(const Page& p) const {
    std::string html = "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    html += "<title>" + html_escape(p.title) + " | Generated Site</title>\n";
    html += "<meta name=\"description\" content=\"" + html_escape(description(p)) + "\">\n";
    html += "<link rel=\"canonical\" href=\"" + o_.base_url + p.path + "\">\n";
    // Only listing pages have number or last above 1, so first_of is not called here for other
    // kinds.
    if (p.number > 1)
      html += "<link rel=\"prev\" href=\"" + listing_path(first_of(p), p.number - 1) + "\">\n";
    if (p.number < p.last)
      html += "<link rel=\"next\" href=\"" + listing_path(first_of(p), p.number + 1) + "\">\n";
    html += "<link rel=\"stylesheet\" href=\"/assets/site.css\">\n";
    html += "<link rel=\"icon\" href=\"/assets/logo.svg\" type=\"image/svg+xml\">\n";
    html +=
        "<meta property=\"og:title\" content=\"" + html_escape(p.title) + "\">\n</head>\n<body>\n";
    html += header() + "<main>\n" + main_part(p) + "</main>\n" + footer() + "</body>\n</html>\n";
    return html;
  }

  // Cuts the raw text and leaves escaping to the caller, so the cut cannot fall inside an entity
  // such as &amp;. Pages without paragraphs, such as the home page and the listings, fall back to
  // their title.
  std::string description(const Page& p) const {
    if (!p.paragraphs.empty()) return p.paragraphs.front().substr(0, 150);
    return p.title + ": the pages of the generated site.";
  }

  // Call this for listing pages only: every kind but BlogIndex is looked up by category, and the
  // default category of -1 is not a valid index.
  std::string first_of(const Page& p) const {
    return p.kind == PageKind::BlogIndex
               ? "/blog/"
               : "/blog/category/" + plan_.categories[p.category].slug + "/";
  }

  std::string header() const {
    std::string html =
        "<header>\n<a href=\"/\"><img src=\"/assets/logo.svg\" width=\"32\" height=\"32\" "
        "alt=\"Generated Site\"></a>\n<nav>\n";
    for (int i : plan_.menu) html += link(plan_.pages[i]) + "\n";
    return html + "</nav>\n</header>\n";
  }

  std::string footer() const {
    std::string html = "<footer>\n<nav>\n";
    for (int i : plan_.footer) html += link(plan_.pages[i]) + "\n";
    // A plan without categories is a small site without a blog. It still gets its sitemap.xml,
    // just no link to it.
    if (!plan_.categories.empty()) html += "<a href=\"/sitemap.xml\">Sitemap</a>\n";
    return html + "</nav>\n<p>© 2024 Generated Site</p>\n</footer>\n";
  }

  std::string main_part(const Page& p) const {
    std::string html;
    if (p.kind == PageKind::Article) html += breadcrumbs(p);
    html += "<h1>" + html_escape(p.title) + "</h1>\n";
    if (p.kind == PageKind::Article) html += article(p);
    if (p.kind == PageKind::BlogIndex || p.kind == PageKind::Category) html += listing(p);
    if (p.kind == PageKind::Home) html += home();
    if (p.kind == PageKind::Static || p.kind == PageKind::Help)
      for (const auto& para : p.paragraphs) html += "<p>" + html_escape(para) + "</p>\n";
    return html;
  }

  std::string breadcrumbs(const Page& p) const {
    const Category& c = plan_.categories[p.category];
    return "<p class=\"breadcrumbs\"><a href=\"/\">Home</a> › <a href=\"/blog/\">Blog</a> › "
           "<a href=\"/blog/category/" +
           c.slug + "/\">" + html_escape(c.name) + "</a></p>\n";
  }

  std::string article(const Page& p) const {
    std::string html = "<p><time datetime=\"" + p.date + "\">" + p.date + "</time></p>\n";
    // The width and height repeat the size that run() passes to solid_png; change them together.
    html += "<figure><img src=\"" + photo_path(p.image) + "\" width=\"16\" height=\"10\" alt=\"" +
            html_escape(p.title) + "\"></figure>\n";
    for (size_t i = 0; i < p.paragraphs.size(); ++i) {
      html += "<p>" + html_escape(p.paragraphs[i]);
      // The first related article is linked twice, here in the running text and again in the list
      // below. A site with a single article has no related ones and skips both.
      if (i == 0 && !p.items.empty())
        html += " Read also " + link(plan_.pages[p.items.front()]) + ".";
      html += "</p>\n";
    }
    if (!p.items.empty()) {
      html += "<h2>Related articles</h2>\n<ul>\n";
      for (int i : p.items) html += "<li>" + link(plan_.pages[i]) + "</li>\n";
      html += "</ul>\n";
    }
    if (!p.more_links.empty()) {
      html += "<h2>More to read</h2>\n<ul>\n";
      for (const std::string& path : p.more_links)
        html += "<li><a href=\"" + path + "\">" + html_escape(path) + "</a></li>\n";
      html += "</ul>\n";
    }
    return html;
  }

  std::string listing(const Page& p) const {
    std::string html;
    if (p.items.empty()) html += "<p>No articles yet.</p>\n";
    for (int i : p.items) {
      const Page& a = plan_.pages[i];
      // front() needs at least one paragraph in every listed article; the planner gives each 2 to
      // 5.
      html += "<article><h2>" + link(a) + "</h2><p>" +
              html_escape(a.paragraphs.front().substr(0, 120)) + "…</p></article>\n";
    }
    if (p.last > 1) {
      html += "<nav class=\"pagination\">\n";
      if (p.number > 1)
        html += "<a href=\"" + listing_path(first_of(p), p.number - 1) +
                "\" rel=\"prev\">Previous</a>\n";
      for (int n = 1; n <= p.last; ++n) {
        // Shows the current page as plain text and links the first, the last and those up to two
        // steps away. On page 5 of 10 that gives 1 3 4 5 6 7 10.
        if (n == p.number) {
          html += "<span>" + std::to_string(n) + "</span>\n";
        } else if (n == 1 || n == p.last || std::abs(n - p.number) <= 2) {
          html +=
              "<a href=\"" + listing_path(first_of(p), n) + "\">" + std::to_string(n) + "</a>\n";
        }
      }
      if (p.number < p.last)
        html +=
            "<a href=\"" + listing_path(first_of(p), p.number + 1) + "\" rel=\"next\">Next</a>\n";
      html += "</nav>\n";
    }
    return html;
  }

  std::string home() const {
    std::string html = "<p>Welcome to the generated site.</p>\n";
    if (plan_.categories.empty()) return html;
    html += "<h2>Latest articles</h2>\n<ul>\n";
    // Articles stand newest first in the plan, so plan order is already the order wanted here.
    for (const Page& a : plan_.pages) {
      if (a.kind != PageKind::Article) continue;
      html += "<li>" + link(a) + "</li>\n";
      // The list is limited by the bytes of HTML, not by a count of articles. The test comes after
      // the append, so the item that passes 2000 is still shown whole.
      if (html.size() > 2000) break;
    }
    return html + "</ul>\n";
  }

  void sitemaps() {
    std::vector<std::string> children;
    // A size of 0 would never advance start and the loop would not end, so at least one URL goes
    // into each child. With 120000 pages and 50000 per child, the children hold 50000, 50000 and
    // 20000.
    size_t per = std::max<size_t>(1, o_.sitemap_size);
    for (size_t start = 0; start < plan_.pages.size(); start += per) {
      size_t end = std::min(plan_.pages.size(), start + per);
      std::string xml =
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
      std::string newest;
      for (size_t i = start; i < end; ++i) {
        const Page& p = plan_.pages[i];
        xml +=
            "<url><loc>" + o_.base_url + p.path + "</loc><lastmod>" + p.date + "</lastmod></url>\n";
        // Dates are YYYY-MM-DD, so comparing them as strings orders them by time, and the empty
        // start value sorts before any date.
        newest = std::max(newest, p.date);
      }
      // The name is taken before the push_back below, so the first child is pages-1.xml.
      std::string name = "/sitemaps/pages-" + std::to_string(children.size() + 1) + ".xml";
      put(name, xml + "</urlset>\n");
      children.push_back("<sitemap><loc>" + o_.base_url + name + "</loc><lastmod>" + newest +
                         "</lastmod></sitemap>\n");
    }
    std::string index =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    for (const auto& c : children) index += c;
    put("/sitemap.xml", index + "</sitemapindex>\n");
  }

  // Both are references: the plan and the options must outlive the Writer, as they do in
  // write_site, where it lives for one expression.
  const SitePlan& plan_;
  const WriteOptions& o_;
  size_t written_ = 0;
};

}  // namespace

size_t write_site(const SitePlan& plan, const WriteOptions& options) {
  return Writer(plan, options).run();
}

}  // namespace zelto::gensite
