// Grading an import: how far it can be trusted today. The site's sitemaps
// are read, two evenly spread samples (imported pages and sitemap-only
// addresses) are fetched live once, the links of the sampled pages are
// walked, and the verdicts are written where the rest of the system reads
// them. Only addresses on the import's own site that its robots.txt allows
// the crawler are fetched; the others are left out and counted.
#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "core/clock.h"
#include "core/files.h"
#include "core/name_hash.h"
#include "core/robots_directives.h"
#include "core/sqlite.h"
#include "crawl/crawler/crawler.h"
#include "crawl/robots/robots.h"
#include "import.h"

namespace zelto::import {

namespace fs = std::filesystem;

namespace {

// Caps for the address lists in grade.json and, more generously, in ledger.json.
constexpr std::size_t kGradeListed = 200;
constexpr std::size_t kLedgerListed = 5000;
// The first is the share of sitemap addresses that may be absent from the import; the other two
// are the lowest freshness and link coverage that pass without a verdict.
constexpr double kIncomplete = 0.01, kStale = 0.9, kHidden = 0.8;

struct Stored {
  // Empty both for a null title and for an empty one; has_title tells them apart when a change is
  // reported.
  std::string title;
  bool has_title = false;
};

// rounded(0.98765, 3) scales to 987.65, rounds to 988 and gives 0.988.
double rounded(double v, int places) {
  double scale = std::pow(10.0, places);
  return std::nearbyint(v * scale) / scale;
}

std::vector<std::string> first(const std::vector<std::string>& items, std::size_t n) {
  return {items.begin(), items.begin() + static_cast<std::ptrdiff_t>(std::min(n, items.size()))};
}

// An absent or unreadable site gives an empty host, which on_site refuses for every address, so
// nothing is then sampled.
std::string root_host(const std::optional<std::string>& site) {
  if (!site) return "";
  try {
    return crawl::split_url(*site).host.value_or("");
  } catch (const std::exception&) {
    return "";
  }
}

bool on_site(const std::string& url, const std::string& root) {
  if (root.empty()) return false;
  try {
    // An address that cannot be compared counts as off the site, so one bad link does not end the
    // grading.
    return crawl::same_site(url, root);
  } catch (const std::exception&) {
    return false;
  }
}

// Addresses the sample may ask for: on the import's site and allowed by
// its robots.txt for the crawler; `left_out` counts the others.
class SampleGate {
 public:
  explicit SampleGate(std::string root)
      : root_(std::move(root)), robots_([](const std::string& robots_url) {
          return robots::fetch(robots_url, crawl::user_agent_text());
        }) {}

  // Keeps the order of the addresses, on which the even spread of pick() rests. The site test
  // comes first, so robots rules are asked only for the import's own site, and an error while
  // asking counts as a refusal.
  std::vector<std::string> keep(const std::vector<std::string>& urls) {
    std::vector<std::string> out;
    for (const std::string& u : urls) {
      bool ok = on_site(u, root_);
      if (ok) {
        try {
          ok = robots_.allowed(u, crawl::crawl_identity().token);
        } catch (const std::exception&) {
          ok = false;
        }
      }
      if (ok) {
        out.push_back(u);
      } else {
        ++left_out;
      }
    }
    return out;
  }
  // Adds up over every call to keep(). As filtering comes before sampling, it counts all refused
  // candidates and not just those a sample would have held.
  long long left_out = 0;

 private:
  std::string root_;
  crawl::OriginRobots robots_;
};

}  // namespace

std::string grouped(long long n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  // Works from the right so that earlier positions stay valid: 1234567 becomes 1234,567 and then
  // 1,234,567.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return n < 0 ? "-" + digits : digits;
}

// Takes every step-th item from the first on: 10 items with n = 3 give step 3 and positions 0, 3
// and 6. When there are no more than n items the step is 1 and all are taken.
std::vector<std::string> pick(const std::vector<std::string>& items, std::size_t n) {
  std::vector<std::string> out;
  if (items.empty() || n == 0) return out;
  std::size_t step = std::max<std::size_t>(items.size() / n, 1);
  for (std::size_t i = 0; i < items.size() && out.size() < n; i += step) out.push_back(items[i]);
  return out;
}

// Needs crawl.sqlite and ledger.json of a finished import in the folder. It compares the stored
// pages with the sitemaps and a live sample, derives three scores and their verdicts, and writes
// them to grade.json, the ledger and the settings table.
Json grade(const fs::path& out, const std::optional<std::string>& site, double rps) {
  sql::Db db(out / "crawl.sqlite");
  NameMap<std::string> st;
  for (const auto& row : db.query("SELECT key, value FROM settings")) {
    // Null settings are left out, so setting() reports them as null, just like absent ones.
    if (!row[1].is_null()) st[row[0].as_text()] = row[1].as_text();
  }
  auto setting = [&](const char* k) { return st.count(k) ? Json(st[k]) : Json(nullptr); };
  Json led = loads(read_file(out / "ledger.json"));
  std::string root = root_host(site);
  // Only pages with status 200 and an HTML type take part in the comparison. The map sorts them by
  // address, which gives the sample a stable order.
  std::map<std::string, Stored> html;
  // clang-format off
  for (const auto& row : db.query("SELECT url, title, canonical, status FROM responses WHERE status=200 AND content_type LIKE 'text/html%'")) {
    // clang-format on
    html[row[0].as_text()] = {row[1].is_null() ? "" : row[1].as_text(), !row[1].is_null()};
  }
  // Holds every address in the import, whatever its type or status, so a link to a stored redirect
  // or error page does not count as missing.
  std::set<std::string> known;
  for (const auto& row : db.query("SELECT url FROM urls")) known.insert(row[0].as_text());
  Json fields =
      loads(st.count("source_fields") && !st["source_fields"].empty() ? st["source_fields"]
                                                                      : std::string("[]"));
  auto has_field = [&](const char* f) {
    return std::find(fields.begin(), fields.end(), Json(f)) != fields.end();
  };
  bool has_titles = has_field("title");
  bool has_links = db.scalar("SELECT count(*) FROM links").as_int() > 0;

  std::set<std::string> smap;
  // Without a site no sitemap is read and the host is empty, so both samples stay empty and
  // freshness and link coverage end as null.
  if (site) {
    crawl::SitemapOptions options;
    options.start = *site;
    options.say = [](std::string_view) {};
    crawl::sitemap_urls(options, [&](const std::set<std::string>& urls) {
      for (const std::string& u : urls) {
        // Normalized so that different spellings of an address meet; those that cannot be
        // normalized are dropped.
        if (auto n = crawl::normalize(u)) smap.insert(*n);
      }
    });
  }
  std::vector<std::string> sitemap_only, crawl_only, html_keys;
  for (const auto& [u, s] : html) html_keys.push_back(u);
  for (const std::string& u : smap) {
    if (!html.count(u)) sitemap_only.push_back(u);
  }
  // Without any sitemap address every page would otherwise be listed as found only by the crawl.
  if (!smap.empty()) {
    for (const std::string& u : html_keys) {
      if (!smap.count(u)) crawl_only.push_back(u);
    }
  }
  SampleGate gate(root);
  // Filtered before picking, so refused addresses do not shrink the sample.
  std::vector<std::string> s_import = pick(gate.keep(html_keys), kSampleSize);
  std::vector<std::string> s_missing = pick(gate.keep(sitemap_only), kSampleSize);
  // The two samples cannot overlap, because sitemap_only leaves out every key of html; one call
  // therefore fetches each address once.
  std::vector<std::string> asked = s_import;
  asked.insert(asked.end(), s_missing.begin(), s_missing.end());
  Json live = fetch_sample(asked, rps);

  Json changed = Json::array();
  std::set<std::string> linked, missing_linked;
  for (const std::string& u : s_import) {
    // Every asked address must have an entry in the reply, with its status, title and links; only
    // redirect_to has a default.
    const Json& l = live.at(u);
    const Stored& stored = html[u];
    // Titles count only if the export had them; otherwise every page with a title would look
    // changed.
    bool same = l["status"] == 200 && (!has_titles || l["title"] == stored.title);
    if (!same) {
      changed.push_back(
          {{"url", u},
           {"import", {{"status", 200}, {"title", stored.has_title ? Json(stored.title) : Json()}}},
           {"live",
            {{"status", l["status"]},
             {"title", l["title"]},
             {"redirect_to", l.value("redirect_to", std::string())}}}});
    }
    for (const Json& link : l["links"]) {
      std::string dst = link[0].get<std::string>();
      // Only followed links to the site's own pages tell whether the crawl reached them, so
      // nofollow links, other sites and resource files are passed over.
      if (link[1] == "nofollow" || !on_site(dst, root) ||
          crawl::resource_ext_pattern().search(dst)) {
        continue;
      }
      // Both are sets, so an address linked from many sampled pages counts once.
      linked.insert(dst);
      if (!known.count(dst)) missing_linked.insert(dst);
    }
  }
  Json missing_live = Json::array();
  for (const std::string& u : s_missing) {
    if (live.at(u)["status"] == 200) missing_live.push_back(u);
  }
  // Null when nothing was sampled, which is not the same as 0. With 40 pages and 5 changed it is
  // 0.875, under kStale.
  Json freshness =
      s_import.empty()
          ? Json(nullptr)
          : Json(1.0 - static_cast<double>(changed.size()) / static_cast<double>(s_import.size()));
  Json coverage = linked.empty() ? Json(nullptr)
                                 : Json(1.0 - static_cast<double>(missing_linked.size()) /
                                                  static_cast<double>(linked.size()));
  // Pages held against pages held plus those only the sitemaps name: 900 and 100 give 0.9. The
  // lower bound of 1 avoids a division by zero and makes an empty import score 0.
  double completeness =
      static_cast<double>(html.size()) /
      static_cast<double>(std::max<std::size_t>(1, html.size() + sitemap_only.size()));
  long long noindex_pages =
      db.scalar("SELECT count(*) FROM responses WHERE " + robots_noindex_sql("robots")).as_int();
  sql::Value depth = db.scalar("SELECT max(depth) FROM urls");
  Json reading = Json::object();
  reading["internal_links_in_export"] = has_links;
  // A plain 0 would read as a site without noindex pages when the export never carried the field.
  reading["noindex_pages_in_export"] =
      has_field("meta robots") ? Json(noindex_pages) : Json("field not in the export");
  reading["max_depth"] = depth.is_null() ? Json(nullptr) : Json(depth.as_int());
  reading["user_agent"] = setting("user_agent");
  reading["fields"] = fields;
  reading["options"] = st.count("source_options") && !st["source_options"].empty()
                           ? loads(st["source_options"])
                           : Json::object();

  Json verdicts = Json::array();
  // The limit must be exceeded: of 1000 sitemap addresses, 10 absent ones pass and 11 bring the
  // verdict.
  if (!smap.empty() && static_cast<double>(sitemap_only.size()) > kIncomplete * smap.size()) {
    verdicts.push_back("incomplete: " + grouped(static_cast<long long>(sitemap_only.size())) +
                       " of " + grouped(static_cast<long long>(smap.size())) +
                       " sitemap URLs are not in the import, " +
                       std::to_string(missing_live.size()) + " of " +
                       std::to_string(s_missing.size()) + " sampled ones are live");
  }
  if (!freshness.is_null() && freshness.get<double>() < kStale) {
    verdicts.push_back("stale: " + std::to_string(changed.size()) + " of " +
                       std::to_string(s_import.size()) +
                       " sampled pages changed status or title since the export");
  }
  if (!coverage.is_null() && coverage.get<double>() < kHidden) {
    verdicts.push_back(
        "settings hid pages: " + grouped(static_cast<long long>(missing_linked.size())) + " of " +
        grouped(static_cast<long long>(linked.size())) +
        " URLs linked from the sampled pages are absent from the import" +
        (has_links ? "" : "; the export carries no internal links"));
  }
  // Must follow the three tests above, since it speaks only when none of them added a verdict.
  if (verdicts.empty()) verdicts.push_back("complete and fresh");

  Json g = Json::object();
  g["site"] = site ? Json(*site) : Json(nullptr);
  g["source"] = setting("source");
  g["export"] = setting("source_export");
  g["export_date"] = setting("export_date");
  g["graded_on"] = when(now());
  g["html_200"] = html.size();
  g["sitemap_urls"] = smap.size();
  g["completeness_score"] = rounded(completeness, 4);
  // Rounded only for writing. The verdicts used the exact value, so 0.8996 is called stale
  // although it is written as 0.9.
  g["freshness"] = freshness.is_null() ? freshness : Json(rounded(freshness.get<double>(), 3));
  g["link_coverage"] = coverage.is_null() ? coverage : Json(rounded(coverage.get<double>(), 3));
  g["sample"] = {{"imported", s_import.size()},
                 {"sitemap_missing", s_missing.size()},
                 {"rps", rps},
                 {"left_out", gate.left_out}};
  g["settings_reading"] = reading;
  g["verdicts"] = verdicts;
  std::vector<std::string> missing_sorted(missing_linked.begin(), missing_linked.end());
  // The lists of addresses are cut here, so they can be shorter than the counts in the verdicts.
  // Pages absent from the sitemaps appear as a count only; their addresses go to the ledger.
  g["evidence"] = {{"sitemap_only", first(sitemap_only, kGradeListed)},
                   {"sitemap_only_live_sampled", missing_live},
                   {"changed", changed},
                   {"missing_linked", first(missing_sorted, kGradeListed)},
                   {"crawl_only_count", crawl_only.size()}};

  DumpOptions options;
  options.indent = 1;
  options.item_separator = ",";
  // Nothing is written before this point, so an error while reading or fetching leaves an earlier
  // grade as it was.
  write_atomic(out / "grade.json", dumps(g, options));
  // Only these keys are set; the rest of the ledger goes back as it was loaded.
  led["sitemap_urls"] = smap.size();
  led["sitemap_only"] = first(sitemap_only, kLedgerListed);
  led["crawl_only"] = first(crawl_only, kLedgerListed);
  led["completeness_score"] = rounded(completeness, 4);
  led["grade"] = verdicts;
  write_ledger(out, led);
  db.execute("INSERT OR REPLACE INTO settings VALUES('grade', ?)", {dumps(verdicts)});
  // What the grade read of the live site's sitemaps, for the checks: the
  // import itself holds no sitemap file.
  if (site) {
    db.execute("INSERT OR REPLACE INTO settings VALUES('grade_sitemap_urls', ?)",
               {std::to_string(smap.size())});
  }
  db.commit();
  db.close();
  return g;
}

}  // namespace zelto::import
