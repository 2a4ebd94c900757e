// The image licence sample: when the site licenses its images (the user's
// decision, else licence markup on a page), one image per address group,
// at most 30, fetched and kept whole up to the byte cap.
#include <fstream>
#include <set>
#include <sstream>

#include "core/json.h"
#include "crawl/crawler/crawler.h"
#include "families.h"

namespace zelto::fetch {

namespace {

constexpr std::size_t kSampleSize = 30;
constexpr std::size_t kPagesScanned = 5000;

// true, false, or undecided (nullopt) from decisions.json.
std::optional<bool> decision(const std::string& run) {
  std::ifstream in(std::filesystem::path(run) / "decisions.json", std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    Json d = loads(ss.str());
    if (!d.is_object() || !d.contains("licenses_images")) return std::nullopt;
    const Json& v = d["licenses_images"];
    // Anything but a JSON boolean, such as the text "yes", falls through to undecided, as does a
    // file that does not parse.
    if (v.is_boolean()) return v.get<bool>();
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// A plain byte search without parsing the page. ImageObject alone is not enough, nor is a
// "license" key without it, since that key can describe something other than an image.
bool licence_markup(std::string_view bytes) {
  return bytes.find("ImageObject") != std::string_view::npos &&
         (bytes.find("acquireLicensePage") != std::string_view::npos ||
          bytes.find("\"license\"") != std::string_view::npos);
}

bool any_page_licenses(checks::Crawl& c) {
  std::vector<std::string> pages(c.html().begin(), c.html().end());
  std::sort(pages.begin(), pages.end());
  if (pages.size() > kPagesScanned) pages.resize(kPagesScanned);
  for (const std::string& u : pages) {
    auto raw = c.raw(u);
    bool found = raw && licence_markup(*raw);
    // Called before the result is acted on, so the page that ends the search is dropped as well.
    c.drop(u);
    if (found) return true;
  }
  return false;
}

// The group is that of the page and not of the image. It is marked as used only once an image is
// taken, so a page whose first resource is a stylesheet can still supply the picture listed after
// it. The fixed order of the query makes the choice repeatable.
std::vector<std::string> select(sql::Db& db) {
  std::set<std::string> used;
  std::vector<std::string> sample;
  for (const sql::Row& row : db.query("SELECT page, url FROM resources ORDER BY page, url")) {
    const std::string page = row[0].as_text(), url = row[1].as_text();
    std::string g;
    try {
      g = crawl::address_group(page);
    } catch (const std::exception&) {
      continue;
    }
    if (used.count(g)) continue;
    // An image shared by several groups is taken once; the later group stays open for another one.
    if (std::find(sample.begin(), sample.end(), url) != sample.end()) continue;
    if (!crawl::IMG_RX.test(url)) continue;
    if (!url.starts_with("http://") && !url.starts_with("https://")) continue;
    used.insert(g);
    sample.push_back(url);
    if (sample.size() >= kSampleSize) break;
  }
  return sample;
}

}  // namespace

int image_sample(Step& s, checks::Crawl& c, const std::string& run, const robots::Robots& rules) {
  std::optional<bool> d = decision(run);
  // An undecided value does not equal false, so it passes this line and the pages are searched
  // instead. A decision of true skips that search.
  if (d == false) return 0;
  if (!d && !any_page_licenses(c)) return 0;
  std::vector<std::string> sample = select(s.db);
  for (const std::string& url : sample) {
    bool allowed = true;
    try {
      allowed = rules.allowed(url, crawl::user_agent_text());
    } catch (const std::exception&) {
    }
    ProbeResult r = allowed ? get(s.client, s.pacer, url, true) : disallowed();
    store(s.db, url, r.status, r.redirect, IMAGE_LICENSE, r.ctype, r.body);
  }
  // Counts the images chosen, including those that robots.txt disallowed or that failed to load.
  return static_cast<int>(sample.size());
}

}  // namespace zelto::fetch
