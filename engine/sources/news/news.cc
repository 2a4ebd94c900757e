// The search engine's news for the live screen's Links & News box (the
// engine host's "news get|refresh"), read from three addresses the settings name (the environment
// variables below; the search engine's own feeds by default):
//   ZELTO_NEWS_STATUS_URL  the status dashboard's incident list (JSON): its
//                          ranking incidents become `updates`
//   ZELTO_NEWS_BLOG_URL    the blog's feed (Atom or RSS): `blog`
//   ZELTO_NEWS_DOCS_URL    the documentation updates feed (Atom or RSS): `docs`
// The answer {updates [{title, url, begin, end}], blog [{title, url, date}],
// docs [{title, url, date}], error} is kept in the data folder for 6 hours;
// get answers from it while it is fresh, refresh always reads again. A
// feed that cannot be read leaves its list from the last good answer (or
// empty) and names itself in `error`.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/http.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/xml_read.h"
#include "news.h"

namespace zelto::news {

namespace {

constexpr double kKeepSeconds = 6 * 3600;
constexpr double kTimeoutSeconds = 15;
constexpr std::size_t kMostItems = 40;
constexpr std::string_view kCacheFile = "news.json";
constexpr std::string_view kRankingService = "Ranking";

struct Source {
  const char* key;       // the answer's list
  const char* variable;  // the setting that names its address
  const char* fallback;  // the search engine's own address
  const char* name;      // for the error sentence
};

constexpr Source kStatus = {"updates", "ZELTO_NEWS_STATUS_URL",
                            "https://status.search.google.com/incidents.json",
                            "the search status dashboard"};
constexpr Source kBlog = {"blog", "ZELTO_NEWS_BLOG_URL",
                          "https://developers.google.com/search/blog/feed.xml",
                          "the Search Central blog"};
constexpr Source kDocs = {"docs", "ZELTO_NEWS_DOCS_URL",
                          "https://developers.google.com/search/updates/feed.xml",
                          "the documentation updates"};

std::string address_of(const Source& source) {
  const char* set = std::getenv(source.variable);
  return set && *set ? set : source.fallback;
}

// The day of an ISO 8601 or RFC 822 date as YYYY-MM-DD, or "" when unread.
std::string day_of(const std::string& text) {
  if (text.size() >= 10 && text[4] == '-' && text[7] == '-') return text.substr(0, 10);
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // "Tue, 10 Jun 2025 14:00:00 GMT"
  std::size_t comma = text.find(", ");
  std::string rest = comma == std::string::npos ? text : text.substr(comma + 2);
  int day = 0, year = 0;
  char month[4] = {0};
  if (std::sscanf(rest.c_str(), "%d %3s %d", &day, month, &year) != 3) return "";
  for (int m = 0; m < 12; ++m) {
    if (std::string(month) == kMonths[m]) {
      char out[11];
      std::snprintf(out, sizeof out, "%04d-%02d-%02d", year, m + 1, day);
      return out;
    }
  }
  return "";
}

std::string fetch(const std::string& url) {
  http::ClientOptions options;
  options.timeout = kTimeoutSeconds;
  options.user_agent = "Zelto news reader";
  http::CurlClient client(options);
  http::Response answer = client.get(url);
  if (answer.status != 200) {
    throw Error("it answered " + std::to_string(answer.status));
  }
  return answer.body;
}

// A text field of an object, or "" when it is missing or not a text.
std::string text_value(const Json& item, const char* key) {
  auto at = item.find(key);
  return at != item.end() && at->is_string() ? at->get<std::string>() : std::string();
}

// The dashboard's ranking incidents, in the dashboard's order.
Json read_updates(const std::string& body, const std::string& address) {
  Json list = try_parse_json(body);
  if (!list.is_array()) throw Error("its incident list is not JSON");
  Json out = Json::array();
  for (const Json& item : list) {
    if (!item.is_object()) continue;
    if (text_value(item, "service_name") != kRankingService) continue;
    std::string uri = text_value(item, "uri");
    std::string url = uri.starts_with("http") ? uri
                                              : address.substr(0, address.find('/', 8)) +
                                                    (uri.starts_with("/") ? "" : "/") + uri;
    out.push_back({{"title", text_value(item, "external_desc")},
                   {"url", uri.empty() ? std::string() : url},
                   {"begin", day_of(text_value(item, "begin"))},
                   {"end", day_of(text_value(item, "end"))}});
    if (out.size() >= kMostItems) break;
  }
  return out;
}

std::string text_of(xmlNode* node) {
  std::unique_ptr<xmlChar, decltype(xmlFree)> text(xmlNodeGetContent(node), xmlFree);
  return text ? std::string(reinterpret_cast<const char*>(text.get())) : std::string();
}

std::string attribute(xmlNode* node, const char* name) {
  std::unique_ptr<xmlChar, decltype(xmlFree)> value(
      xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)), xmlFree);
  return value ? std::string(reinterpret_cast<const char*>(value.get())) : std::string();
}

bool named(xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE &&
         xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// One Atom entry or RSS item: {title, url, date}.
Json read_item(xmlNode* item) {
  std::string title, url, date;
  for (xmlNode* c = item->children; c; c = c->next) {
    if (named(c, "title")) {
      title = text_of(c);
    } else if (named(c, "link")) {
      std::string href = attribute(c, "href");
      std::string rel = attribute(c, "rel");
      if (!href.empty() && (rel.empty() || rel == "alternate")) url = href;
      if (href.empty() && url.empty()) url = text_of(c);
    } else if (named(c, "updated") || named(c, "published") || named(c, "pubDate")) {
      if (date.empty() || named(c, "published")) date = day_of(text_of(c));
    }
  }
  return {{"title", title}, {"url", url}, {"date", date}};
}

void read_items(xmlNode* node, Json& out) {
  for (xmlNode* c = node; c && out.size() < kMostItems; c = c->next) {
    if (named(c, "entry") || named(c, "item")) {
      out.push_back(read_item(c));
    } else if (c->type == XML_ELEMENT_NODE) {
      read_items(c->children, out);
    }
  }
}

Json read_feed(const std::string& body) {
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      read_xml_tree(body, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      &xmlFreeDoc);
  if (!doc) throw Error("its feed is not XML");
  Json out = Json::array();
  read_items(xmlDocGetRootElement(doc.get()), out);
  return out;
}

Json read_all(const Json& kept) {
  const Json before = kept.is_object() ? kept : Json::object();
  Json answer = {{"updates", before.value("updates", Json::array())},
                 {"blog", before.value("blog", Json::array())},
                 {"docs", before.value("docs", Json::array())}};
  std::vector<std::string> failed;
  for (const Source* source : {&kStatus, &kBlog, &kDocs}) {
    std::string address = address_of(*source);
    try {
      std::string body = fetch(address);
      answer[source->key] = source == &kStatus ? read_updates(body, address) : read_feed(body);
    } catch (const std::exception& e) {
      failed.push_back(std::string(source->name) + " (" + e.what() + ")");
    }
  }
  if (!failed.empty()) {
    std::string text = "Could not read ";
    for (std::size_t i = 0; i < failed.size(); ++i)
      text += (i ? (i + 1 == failed.size() ? " or " : ", ") : "") + failed[i];
    answer["error"] = text + ".";
  }
  return answer;
}

}  // namespace

Json feed_items(const std::string& body) {
  return read_feed(body);
}

Json incidents(const std::string& body, const std::string& address) {
  return read_updates(body, address);
}

Json news(bool refresh, const std::filesystem::path& data) {
  std::filesystem::path cache = data / kCacheFile;
  Json kept = Json::object();
  std::string text;
  if (try_read_file(cache, text)) {
    Json read = try_parse_json(text);
    if (read.is_object()) kept = read;
  }
  double at = kept.contains("at") && kept["at"].is_number() ? kept["at"].get<double>() : 0.0;
  if (!refresh && kept.contains("answer") && now() - at < kKeepSeconds) {
    return kept["answer"];
  }
  Json answer = read_all(kept.value("answer", Json::object()));
  // A reading that failed is tried again at the next ask, not in 6 hours.
  if (!answer.contains("error")) {
    std::filesystem::create_directories(cache.parent_path());
    write_atomic(cache, Json{{"at", now()}, {"answer", answer}}.dump());
  }
  return answer;
}

}  // namespace zelto::news
