// The target fields, the sixteen tool presets, the dedicated readers, and
// recognising a tool from a header row.
#include <algorithm>
#include <set>

#include "import.h"

namespace zelto::import {

// The position of an entry is the field's index in Match, and each synonym list is in order of
// preference: a file with both "Page" and "URL" columns takes "URL" for the address. Synonyms are
// compared through key(), so case and punctuation in them make no difference.
const std::vector<Field>& field_table() {
  // Built once on the first call and kept until the program ends, so references and views into the
  // table stay valid for callers.
  static const std::vector<Field> fields = {
      {"url",
       {"url", "address", "page url", "page", "uri", "location", "full url", "loc", "page address",
        "source url"}},
      {"status",
       {"status code", "http status code", "http status", "status", "http code", "response code",
        "httpstatus", "code"}},
      {"ctype", {"content type", "content-type", "mime type", "mime", "type"}},
      {"title", {"title", "title 1", "page title", "title tag", "meta title", "html title"}},
      {"description", {"meta description", "meta description 1", "description", "meta desc"}},
      {"h1", {"h1", "h1-1", "h1 1", "first h1", "h1 tag", "h1 heading"}},
      {"canonical",
       {"canonical", "canonical url", "canonical link element 1", "canonical link",
        "rel canonical"}},
      {"robots",
       {"meta robots", "meta robots 1", "robots", "robots directives", "meta robots tag"}},
      {"inlinks",
       {"inlinks", "unique inlinks", "internal inlinks", "incoming links", "internal links to",
        "inlinks count", "no. of inlinks", "incoming internal links"}},
      {"depth", {"crawl depth", "depth", "click depth", "level", "distance from home"}},
      {"size",
       {"size (bytes)", "size", "page size", "bytes", "content length", "html size", "file size"}},
      {"redirect_to",
       {"redirect url", "redirect target", "redirects to", "redirect location", "redirect to",
        "location header"}},
      {"indexability", {"indexability", "indexable", "is indexable", "indexability status"}},
      {"noindex", {"noindex", "is noindex", "has noindex", "meta noindex", "noindex page"}},
  };
  return fields;
}

// Compares the name exactly, without key(), and returns -1 for an unknown one. Callers holding a
// name from a user's map must test for that before indexing a Match.
int field_index(std::string_view name) {
  const auto& fields = field_table();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Each entry gives the tool's key and shown name, the report to export, the header signature,
// alternative signatures, columns that hold the domain, and the tool's own column names by field.
// Only fields whose columns need naming are listed; the general synonyms in field_table() serve
// the rest. Alternatives cover other spellings of the same export, such as the Russian headers of
// SE Ranking.
const std::vector<Preset>& preset_table() {
  // preset_entry hands out pointers into this vector, so it must stay unchanged once built. Order
  // matters too: between signatures of equal length, detect_preset keeps the earlier entry.
  static const std::vector<Preset> presets = {
      {"ahrefs",
       "Ahrefs Site Audit",
       "Page explorer",
       {"PR", "URL", "HTTP status code", "Is indexable page"},
       {},
       {},
       {{"status", {"HTTP status code"}},
        {"indexability", {"Is indexable page"}},
        {"inlinks", {"No. of href inlinks", "No. of all inlinks", "No. of inlinks dofollow"}},
        {"redirect_to", {"Redirect URL", "Final redirect URL"}},
        {"robots", {"Meta robots"}},
        {"size", {"Size (bytes)"}}}},
      {"semrush",
       "Semrush Site Audit",
       "Crawled Pages",
       {"Page URL", "HTTP Status Code", "Crawl Depth", "ILR"},
       {},
       {"Domain"},
       {{"url", {"Page URL"}},
        {"title", {"Page Title"}},
        {"description", {"Description"}},
        {"inlinks", {"Incoming Internal Links"}}}},
      {"seranking",
       "SE Ranking Website Audit",
       "Crawled pages",
       {"Page URL", "Page HTTP status code"},
       {{"URL-адрес страницы", "Код ответа сервера страницы"}},
       {},
       {{"url", {"Page URL", "URL-адрес страницы"}},
        {"status", {"Page HTTP status code", "Код ответа сервера страницы"}},
        {"indexability", {"Indexable", "Можно проиндексировать"}},
        {"depth", {"Depth", "Глубина"}},
        {"canonical", {"Canonical URL", "Каноническая ссылка"}},
        {"inlinks", {"Inlinks", "Внутренние ссылки на страницу"}}}},
      {"moz",
       "Moz Pro Site Crawl",
       "All Crawled Pages",
       {"URL", "Referring URL", "Status Code", "Page Authority", "Crawl Depth"},
       {},
       {},
       {{"redirect_to", {"Redirect Location"}},
        {"noindex", {"No Index"}},
        {"robots", {"X-robots"}}}},
      {"lumar",
       "Lumar",
       "All Pages report",
       {"URL", "DeepRank", "Level"},
       {{"url", "deeprank", "level", "httpStatusCode"}, {"URL", "Deep Rank", "Level"}},
       {},
       {{"status", {"httpStatusCode", "Http Status Code"}},
        {"title", {"pageTitle", "Page Title"}},
        {"depth", {"level", "Level"}},
        {"canonical", {"canonicalUrl", "Canonical Url"}},
        {"indexability", {"indexable", "Indexable"}}}},
      {"botify",
       "Botify",
       "URL Explorer",
       {"url", "http_code", "inlinks_internal.nb.unique"},
       {{"Full URL", "HTTP Code", "No. of Inlinks"}},
       {},
       {{"url", {"url", "Full URL"}},
        {"status", {"http_code", "HTTP Code"}},
        {"title", {"metadata.title.content", "Title"}},
        {"h1", {"metadata.h1.first", "metadata.h1.content"}},
        {"description", {"metadata.description.content"}},
        {"canonical", {"canonical.to.url", "Canonical To"}},
        {"inlinks", {"inlinks_internal.nb.unique", "No. of Inlinks"}},
        {"indexability", {"compliant.is_compliant", "Is Compliant"}},
        {"size", {"byte_size"}},
        {"redirect_to", {"redirect.to.url", "Redirects to"}}}},
      {"oncrawl",
       "Oncrawl",
       "Data Explorer, Pages",
       {"Full url", "Status code", "Inrank"},
       {},
       {},
       {{"url", {"Full url"}},
        {"canonical", {"Rel canonical"}},
        {"inlinks", {"No. of inlinks"}},
        {"size", {"Weight (in ko)"}}}},
      {"jetoctopus",
       "JetOctopus",
       "Data Tables, Pages",
       {"Distance from index", "Is Indexable"},
       {},
       {},
       {{"depth", {"Distance from index"}}, {"size", {"Content size"}}, {"inlinks", {"Inlinks"}}}},
      {"contentking",
       "Conductor Website Monitoring",
       "Pages",
       {"Importance", "Health", "Full URL"},
       {},
       {},
       {{"url", {"Full URL"}},
        {"status", {"Status"}},
        {"inlinks", {"Incoming internal links"}},
        {"size", {"HTML Size"}}}},
      {"netpeak",
       "Netpeak Spider",
       "All results",
       {"Compliance", "Internal PageRank"},
       {},
       {},
       {{"redirect_to", {"Target redirect URL"}},
        {"indexability", {"Compliance"}},
        {"h1", {"H1 Content"}},
        {"size", {"HTML Size"}},
        {"inlinks", {"Incoming Links"}}}},
      {"xenu",
       "Xenu's Link Sleuth",
       "TAB separated file",
       {"Address", "Status-Code", "Status-Text"},
       {},
       {},
       {{"inlinks", {"Links In", "In Links"}}, {"depth", {"Level"}}}},
      {"visualseo",
       "Visual SEO Studio",
       "Tabular View",
       {"Status Code", "Crawl Status", "Redirected To"},
       {},
       {},
       {{"redirect_to", {"Redirected To"}},
        {"h1", {"H1 title (first found)"}},
        {"robots", {"Robots meta tag"}}}},
      {"macroscope",
       "SEO Macroscope",
       "Overview Report",
       {"Links In", "Hyperlinks In", "Page Depth"},
       {},
       {},
       {{"depth", {"Page Depth"}}, {"inlinks", {"Links In"}}}},
      {"greenflare",
       "Greenflare",
       "All Crawl Data",
       {"crawl_status", "status_code", "page_title"},
       {},
       {},
       {{"canonical", {"canonical_tag"}}}},
      {"beamusup",
       "Beam Us Up",
       "All",
       {"Description Length", "Keywords Length", "Redirect Location"},
       {},
       {},
       {{"redirect_to", {"Redirect Location"}}}},
      {"websiteauditor",
       "WebSite Auditor",
       "Site Structure, Pages",
       {"HTTP Status Code", "Click Depth", "Links to page"},
       {},
       {},
       {{"inlinks", {"Links to page"}}}},
  };
  return presets;
}

// The key is compared exactly, case included. The pointer refers to the static table, so it is not
// the caller's to free and stays valid; an unknown key gives nullptr.
const Preset* preset_entry(std::string_view key) {
  for (const Preset& p : preset_table()) {
    if (p.key == key) return &p;
  }
  return nullptr;
}

// These tools are recognised by their headers like the presets but have no preset entry, so
// preset_entry returns nullptr for their keys. reader_of tries them in this order and takes the
// first that fits.
const std::vector<DedicatedReader>& reader_table() {
  static const std::vector<DedicatedReader> readers = {
      {"screamingfrog",
       "Screaming Frog SEO Spider",
       {"Address", "Status Code", "Indexability", "Title 1"}},
      {"sitebulb", "Sitebulb", {"Url", "HttpStatus", "UrlType"}},
  };
  return readers;
}

// The names written out here come first, then the presets in table order. A new preset appears by
// itself, while a new entry in reader_table() has to be added to this list by hand.
std::vector<std::string> tool_names() {
  std::vector<std::string> names = {"screamingfrog", "sitebulb", "siteone", "csv"};
  for (const Preset& p : preset_table()) names.emplace_back(p.key);
  return names;
}

namespace {

// Reduces a header row to its comparison keys, so column order, case, punctuation and repeated
// headers do not affect recognition. Cells with no text are left out.
std::set<std::string> key_set(const std::vector<std::string>& headers) {
  std::set<std::string> keys;
  for (const std::string& h : headers) {
    if (!h.empty()) keys.insert(key(h));
  }
  return keys;
}

// Each name of the signature must be present, and further columns do no harm. An empty signature
// would count as held, which is why detect_preset tests for that before calling.
bool holds(const std::set<std::string>& keys, const std::vector<std::string_view>& signature) {
  return std::all_of(signature.begin(), signature.end(),
                     [&](std::string_view name) { return keys.count(key(name)) > 0; });
}

}  // namespace

// The longest signature held by the headers wins, since more matching columns are stronger
// evidence. A row with "Page URL", "HTTP Status Code", "Page HTTP status code", "Crawl Depth" and
// "ILR" holds both the four names of Semrush and the two of SE Ranking, and gives "semrush".
std::optional<std::string> detect_preset(const std::vector<std::string>& headers,
                                         std::optional<std::string_view> only) {
  std::set<std::string> keys = key_set(headers);
  std::optional<std::string> found;
  std::size_t best = 0;
  for (const Preset& p : preset_table()) {
    // An absent or empty `only` tries all the presets; otherwise just the one with that key can be
    // found.
    if (only && !only->empty() && *only != p.key) continue;
    // The main signature and the alternatives are weighed alike, each by its own length, so any of
    // them can identify the tool.
    std::vector<const std::vector<std::string_view>*> signatures = {&p.detect};
    for (const auto& alt : p.alt) signatures.push_back(&alt);
    for (const auto* signature : signatures) {
      if (signature->empty() || !holds(keys, *signature)) continue;
      // Strictly greater, so a later signature of the same length does not displace one already
      // found.
      if (signature->size() > best) {
        best = signature->size();
        found = std::string(p.key);
      }
    }
  }
  return found;
}

// Finds the preset the user asked for, without looking at the file. The tool argument goes before
// the map's "_preset" entry, and only keys present in preset_table() are returned.
std::optional<std::string> preset_of(const Json& override_map,
                                     std::optional<std::string_view> tool) {
  // A tool that is no preset, such as "csv" or "sitebulb", does not end the search: the map may
  // still name one.
  if (tool && preset_entry(*tool)) return std::string(*tool);
  if (!override_map.is_object()) return std::nullopt;
  auto it = override_map.find("_preset");
  // The map comes from outside, so the type is checked before get<std::string>(), which throws on
  // a value that is not a string.
  if (it == override_map.end() || !it->is_string()) return std::nullopt;
  std::string candidate = it->get<std::string>();
  if (preset_entry(candidate)) return candidate;
  return std::nullopt;
}

// Takes the first reader whose whole signature is in the row, without weighing lengths as
// detect_preset does. For Sitebulb the row needs "Url", "HttpStatus" and "UrlType"; key() does not
// split joined words, so "Http Status" would not match.
std::optional<std::string> reader_of(const std::vector<std::string>& headers) {
  std::set<std::string> keys = key_set(headers);
  for (const DedicatedReader& r : reader_table()) {
    if (holds(keys, r.signature)) return std::string(r.key);
  }
  return std::nullopt;
}

}  // namespace zelto::import
