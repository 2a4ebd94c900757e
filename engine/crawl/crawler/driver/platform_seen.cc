// Platform recognition during the crawl, and the advice it adds to an
// access diagnosis.
#include "platform_seen.h"

#include "core/text.h"
#include "crawl/robots/robots.h"
#include "net/fetcher.h"
#include "net/identity.h"
#include "store/safe_out.h"
#include "store/store.h"

namespace zelto::crawl {

namespace {

// Builds the form kept both in the live record and in the "platforms" setting. platform_advice
// reads key and name back from it, and stored_platforms refuses a record without a text key, so
// the member names here must match what those two expect.
Json record_of(const platforms::Hit& hit) {
  Json markers = Json::array();
  for (const auto& m : hit.markers) markers.push_back(m);
  return Json{{"key", hit.key}, {"name", hit.name}, {"markers", markers}};
}

// The stored list of a resumed run, or an empty one when it is missing or
// not a list of records that each name their key.
Json stored_platforms(Store& st) {
  try {
    std::string text = st.setting("platforms").value_or("");
    // A missing or empty setting is read as "[]", so a run that recognised nothing takes the
    // ordinary path; text that does not parse ends in the catch with the same empty list.
    Json list = loads(text.empty() ? "[]" : text);
    if (!list.is_array()) return Json::array();
    for (const Json& r : list) {
      // One bad record drops the whole list, because platform_start later takes each key as a
      // string without testing it again.
      if (!r.is_object() || !r.contains("key") || !r["key"].is_string()) return Json::array();
    }
    return list;
  } catch (const std::exception&) {
    return Json::array();
  }
}

std::string announcement(const platforms::Hit& hit) {
  std::string from;
  // Three markers at most keep the line short; the stored record holds them all.
  for (std::size_t i = 0; i < hit.markers.size() && i < 3; ++i) {
    from += (i ? ", " : "") + hit.markers[i];
  }
  return "    platform: " + hit.name + " (read from " + from + ")";
}

}  // namespace

// Order matters: platform_advice stops at the first entry whose key was recognised, so a site
// recognised as both "aem" and "magento" gets the "aem" text.
const std::vector<std::pair<std::string_view, std::string_view>> PLATFORM_ACCESS = {
    {"sfcc",
     "This site runs on Salesforce Commerce Cloud, whose CDN (eCDN) and bot protection refuse "
     "crawlers they do not know. The site's team can allowlist this computer's IP address in "
     "Business Manager (eCDN) or in their bot protection."},
    {"aem",
     "This site runs on Adobe Experience Manager, whose CDN filters traffic with rules the "
     "site's team writes. They can allow this crawler with a traffic filter rule (cdn.yaml) for "
     "this computer's IP address or for ZeltoBot."},
    {"magento",
     // clang-format off
     "This site runs on Magento (Adobe Commerce), often behind Fastly, which blocks crawlers it does not know. The site's team can allow this computer's IP address or ZeltoBot with a Fastly ACL or VCL rule."},
    // clang-format on
};

PlatformRecord& platform_record() {
  static PlatformRecord record;
  return record;
}

bool& shopify_seen() {
  static bool flag = false;
  return flag;
}

void platform_seen(const platforms::Pairs& headers, const std::string& url, std::string_view body) {
  PlatformRecord& P = platform_record();
  platforms::Hits found;
  try {
    found = platforms::detect(headers, body, P.robots, url);
  } catch (const std::exception&) {
    return;  // detection failing on one answer records nothing
  }
  platforms::Hits fresh;
  // Only platforms not yet in keys go on, which is what makes a platform announced once however
  // many answers show it.
  for (auto& hit : found) {
    if (!P.keys.count(hit.key)) fresh.push_back(std::move(hit));
  }
  // The record is filled before on_found runs, since the handler stores the whole found list and
  // not just the fresh hits.
  for (const auto& hit : fresh) {
    P.keys.insert(hit.key);
    P.found.push_back(record_of(hit));
  }
  if (P.keys.count("shopify")) shopify_seen() = true;
  if (fresh.empty()) return;
  try {
    P.on_found(fresh);
  } catch (const std::exception&) {
    // The platforms stay recorded; they are not announced again.
  }
}

void platform_answer(const Fetched& r, const std::string& url) {
  PlatformRecord& P = platform_record();
  std::string body;
  const std::string ctype = ascii_lower(r.headers.get("Content-Type").value_or(""));
  // Page text is read for the first five matching pages only. From the sixth on, body stays empty
  // and the headers and robots.txt alone are tried.
  if (r.status == 200 && P.html < kPlatformPages && ctype.find("html") != std::string::npos) {
    ++P.html;
    // The cut counts bytes and can fall inside a multi-byte character, so the text is repaired
    // after cutting, not before.
    body = repair_utf8(std::string_view(r.body).substr(0, kPlatformBodyBytes));
  }
  platform_seen(platforms::header_pairs(r.headers), url, body);
}

void answer_heard(const Fetched& r, const std::string& url) {
  if (!shopify_seen() && is_shopify(r.headers)) shopify_seen() = true;
  if (!crawl_identity().host.empty() && on_crawled_site(url)) platform_answer(r, url);
}

// Changes d in place and returns the same object; a record for a site with no listed platform is
// left as it was.
Json& platform_advice(Json& d) {
  const PlatformRecord& P = platform_record();
  for (const auto& [key, advice] : PLATFORM_ACCESS) {
    if (!P.keys.count(std::string(key))) continue;
    for (const Json& r : P.found) {
      if (r.value("key", std::string()) == key) d["platform"] = r.value("name", std::string());
    }
    d["platform_text"] = std::string(advice);
    break;
  }
  return d;
}

bool is_shopify(const platforms::Pairs& h) {
  for (const auto& [raw_name, value] : h) {
    const std::string name = ascii_lower(raw_name);
    // Header names are compared in lower case. "x-shopid" needs its own test because it does not
    // begin with "x-shopify".
    if ((name == "powered-by" && lower(value).find("shopify") != std::string::npos) ||
        name.starts_with("x-shopify") || name.starts_with("shopify-") || name == "x-shopid") {
      return true;
    }
  }
  return false;
}

bool is_shopify(const http::Headers& h) {
  return is_shopify(platforms::header_pairs(h));
}

void platform_start(Store& st, bool resume) {
  PlatformRecord& P = platform_record();
  P = PlatformRecord{};
  // Kept for the process, the flag would call the next site of a
  // long-lived host Shopify too.
  shopify_seen() = false;
  if (resume) P.found = stored_platforms(st);
  for (const Json& r : P.found) P.keys.insert(r["key"].get<std::string>());
  // A resume that already knows a platform starts at the limit, so no page text is read again; one
  // with an empty stored list starts at 0 and may read five pages.
  P.html = P.found.empty() ? 0 : kPlatformPages;
  if (P.keys.count("shopify")) shopify_seen() = true;
  // The handler holds st by reference and stays in the process-wide record, so st must outlive
  // every answer heard until the next platform_start.
  P.on_found = [&st](const platforms::Hits& fresh) {
    st.setting("platforms", dumps(platform_record().found));
    st.db.commit();
    for (const auto& hit : fresh) emit(announcement(hit));
  };
}

void platform_robots(const std::string& robots_txt, const std::string& start_url) {
  if (robots_txt.starts_with(robots::UNAVAILABLE)) return;
  // Kept for every later detection, not just the one below. This has to come after platform_start,
  // which clears the record.
  platform_record().robots = first_code_points(robots_txt, kRobotsChars);
  platform_seen({}, start_url);
}

}  // namespace zelto::crawl
