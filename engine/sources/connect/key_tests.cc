// Testing a saved key live: one small request that only a good key passes,
// answered in one sentence. The key rides in a header, never in an
// address, so no failure text or log line of the client can hold it.
#include "connect.h"
#include "core/endpoints.h"
#include "core/json_parse.h"
#include "core/regex.h"
#include "core/text.h"
#include "core/url_split.h"
#include "folders/secrets/secrets.h"
#include "service_key_tests.h"
#include "sources/bing/bing.h"
#include "sources/clarity/clarity.h"
#include "sources/client/client.h"
#include "sources/client/source_names.h"
#include "sources/zodaduv/zodaduv.h"

namespace zelto::connect {

namespace {

constexpr double INDEXNOW_SECONDS = 15;
constexpr std::size_t KEY_FILE_BYTES = 200;
constexpr int MAX_HOPS = 5;  // redirects of the key file followed
// An origin the Chrome UX Report always holds a record for.
constexpr const char* CRUX_ORIGIN = "https://www.google.com";
constexpr const char* LANGUAGE_SAMPLE = "Zelto crawls websites.";

using Test = Json (*)(const std::string& key, const std::string& host);

Json said(bool ok, const std::string& sentence) {
  return Json{{"ok", ok}, {"said", sentence}};
}

const Json& list_of(const Json& answer, const char* member) {
  static const Json none = Json::array();
  if (!answer.is_object() || !answer.contains(member) || answer[member].is_null()) return none;
  return answer[member];
}

Json anthropic(const std::string& key, const std::string&) {
  http::Headers h;
  h.set("x-api-key", key);
  h.set("anthropic-version", "2023-06-01");
  Json a = get(endpoint("ANTHROPIC_API") + "/v1/models?limit=5", h);
  std::string ids;
  int named = 0;
  for (const Json& m : list_of(a, "data")) {
    if (named++ == 2) break;
    ids += (ids.empty() ? "" : ", ") + m.at("id").get<std::string>();
  }
  if (ids.empty()) return said(true, "Connected. Anthropic lists no models for this key.");
  return said(true, "Connected. Models include " + ids + ".");
}

Json openai(const std::string& key, const std::string&) {
  http::Headers h;
  h.set("Authorization", "Bearer " + key);
  Json a = get(endpoint("OPENAI_API") + "/v1/models", h);
  return said(true,
              "Connected. " + std::to_string(list_of(a, "data").size()) + " models available.");
}

// Google's API keys go in the X-Goog-Api-Key header, which Google takes in
// place of the key query member.
http::Headers google_key(const std::string& key) {
  http::Headers h;
  h.set("X-Goog-Api-Key", key);
  return h;
}

Json gemini(const std::string& key, const std::string&) {
  Json a = get(endpoint("GEMINI_API") + "/v1beta/models?pageSize=50", google_key(key));
  return said(true,
              "Connected. " + std::to_string(list_of(a, "models").size()) + " models available.");
}

Json post_json(const std::string& url, const std::string& key, const Json& body) {
  http::Request q;
  q.method = "POST";
  q.url = url;
  q.headers = google_key(key);
  q.headers.set("Content-Type", "application/json");
  q.body = dumps(body);
  return loads(sources::fetch(q, GET_SECONDS).body);
}

Json crux(const std::string& key, const std::string&) {
  post_json(endpoint("CRUX_API") + "/v1/records:queryRecord", key, Json{{"origin", CRUX_ORIGIN}});
  return said(true, "Connected.");
}

Json entities(const std::string& key, const std::string&) {
  post_json(endpoint("GOOGLE_LANGUAGE") + "/v1/documents:analyzeEntities", key,
            Json{{"document", {{"type", "PLAIN_TEXT"}, {"content", LANGUAGE_SAMPLE}}}});
  return said(true, "Connected.");
}

// A host name or address with an optional port: no scheme, user, path or
// query can ride in and change the address the key file is read from.
bool host_only(const std::string& host) {
  static const Regex shape(R"([A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?(?::[0-9]{1,5})?)");
  return shape.fullmatch(host).has_value();
}

// Where a redirect leads: its Location against the address it answered.
std::string redirect_target(const std::string& from, const std::string& location) {
  if (location.find("://") != std::string::npos) return location;
  UrlSplit at = url_split(from);
  if (location.starts_with("//")) return at.scheme + ":" + location;
  if (location.starts_with("/")) return at.scheme + "://" + at.netloc + location;
  std::string folder = at.path.substr(0, at.path.rfind('/') + 1);
  return at.scheme + "://" + at.netloc + (folder.empty() ? "/" : folder) + location;
}

// The key file's answer, following redirects on the site's own host only;
// nullopt when one leads to another host.
std::optional<http::Response> key_file(const std::string& file, const std::string& host,
                                       std::string& elsewhere) {
  std::string url = file;
  for (int hop = 0; hop <= MAX_HOPS; ++hop) {
    http::Request q;
    q.url = url;
    q.follow_redirects = false;
    q.max_body = KEY_FILE_BYTES;
    q.truncate_body = true;
    http::Response a = sources::fetch(q, INDEXNOW_SECONDS);
    std::optional<std::string> location = a.headers.get("Location");
    if (a.status < 300 || a.status >= 400 || !location) return a;
    url = redirect_target(url, *location);
    std::string to = lower(url_split(url).netloc);
    if (to != lower(host)) {
      elsewhere = to;
      return std::nullopt;
    }
  }
  throw http::RequestError("TooManyRedirects", "The key file redirects too many times.");
}

Json indexnow(const std::string& key, const std::string& host) {
  static const Regex shape("[A-Za-z0-9-]{8,128}");
  if (!shape.fullmatch(key)) {
    throw Refusal("Not a valid IndexNow key: use 8 to 128 letters, digits or dashes.");
  }
  if (host.empty()) {
    return said(true, "Valid key format. Open a crawl to verify the site hosts the key file.");
  }
  if (!host_only(host)) {
    throw Refusal("The site \"" + host +
                  "\" is not a host name; give the host alone, such as example.com or "
                  "example.com:8443.");
  }
  const std::string file = "https://" + host + "/" + key + ".txt";
  try {
    std::string elsewhere;
    std::optional<http::Response> a = key_file(file, host, elsewhere);
    if (!a) {
      return said(false, file + " redirects to another host (" + elsewhere +
                             "); IndexNow reads the key file on the site's own host.");
    }
    std::string text = strip(repair_utf8(a->body.substr(0, KEY_FILE_BYTES)));
    if (text == key)
      return said(true, "Connected. https://" + host + "/" + key + ".txt contains the key.");
    return said(false, file + " does not contain the key.");
  } catch (const sources::HttpStatusError& e) {
    return said(false, file + " returned status code " + std::to_string(e.status) +
                           ". Host the key file at that URL.");
  }
}

// Every stored Bing key proved again by listing its sites, and the site in
// view matched against each key's sites, so the answer says which account
// serves it (the last key listing it).
Json bing_keys_test(const std::string&, const std::string& given) {
  const std::string host = sources::bare_host(given);
  std::vector<std::string> parts;
  std::size_t refused = 0;
  std::string account;
  const std::vector<Json> keys = bing::bing_keys();
  for (const Json& k : keys) {
    const std::string name = k.value("name", "");
    std::optional<std::vector<Json>> sites = bing::bing_sites(k.value("key", ""));
    if (!sites) {
      ++refused;
      parts.push_back(name + ": API key not valid");
      continue;
    }
    for (const Json& site : *sites) {
      if (!host.empty() && site.is_string() &&
          sources::bare_host(site.get<std::string>()) == host) {
        account = name;
      }
    }
    parts.push_back(name + ": " + std::to_string(sites->size()) + " site" +
                    (sites->size() == 1 ? "" : "s"));
  }
  const std::string sentence = sources::join(parts, "; ") + ".";
  if (refused == keys.size()) return said(false, sentence);
  if (!host.empty() && account.empty()) {
    return Json{{"ok", true},
                {"level", "warn"},
                {"said", sentence + " " + host +
                             " is in none of these Bing accounts. Add an API key of the account "
                             "that verified it, or ask its owner to add you in Bing Webmaster "
                             "Tools, Settings, User management."}};
  }
  return Json{{"ok", true},
              {"level", refused ? "warn" : ""},
              {"said", "Connected. " + (account.empty() ? "" : host + " uses " + account + ". ") +
                           sentence}};
}

// SEO Gets: one MCP session of its client, which reads the key itself; the
// record goes to the page without the tool names, a refusal with the
// client's own sentence.
Json seo_gets(const std::string&, const std::string&) {
  try {
    Json r = zodaduv::test();
    r.erase("tools");
    return r;
  } catch (const zodaduv::Fail& e) {
    throw Refusal(e.what());
  }
}

struct Tester {
  std::string_view word;
  Test run;
};

const Tester TESTS[] = {
    {"bing", bing_keys_test},
    {"anthropic", anthropic},
    {"openai", openai},
    {"gemini", gemini},
    {"crux", crux},
    {"entities", entities},
    {"indexnow", indexnow},
    {"zodaduv", seo_gets},
    {"ahrefs", ahrefs_test},
    {"semrush", semrush_test},
    {"majestic", majestic_test},
    {"moz", moz_test},
    {"lumar", lumar_test},
    {"dataforseo", dataforseo_test},
    {"cloudflare", cloudflare_test},
};

bool timed_out(const std::exception& e) {
  return lower(e.what()).find("timed out") != std::string::npos;
}

std::string kind_of(const std::exception& e) {
  if (auto* r = dynamic_cast<const http::RequestError*>(&e)) return r->kind();
  if (dynamic_cast<const NestingError*>(&e)) return "TooDeep";
  if (dynamic_cast<const ParseError*>(&e)) return "ParseError";
  if (dynamic_cast<const Json::exception*>(&e)) return "UnexpectedAnswer";
  return "Error";
}

// What was wrong with an answer that came and could not be used, or null
// for a failure where none came.
const char* answer_words(const std::exception& e) {
  if (dynamic_cast<const NestingError*>(&e)) return "its JSON nests deeper than Zelto reads";
  if (dynamic_cast<const ParseError*>(&e)) return "it is not JSON";
  if (dynamic_cast<const Json::exception*>(&e)) return "not in the shape the service documents";
  return nullptr;
}

bool is_time_out(const http::RequestError& e) {
  return e.kind() == "GoogleTimeout" || e.kind() == "ConnectTimeout" || e.kind() == "ReadTimeout";
}

Json answered(Test run, const std::string& key, const std::string& host) {
  try {
    return run(key, host);
  } catch (const Refusal&) {
    throw;
  } catch (const sources::HttpStatusError& e) {
    std::string n = std::to_string(e.status);
    bool refused = e.status == 400 || e.status == 401 || e.status == 403;
    return said(false, "Status code " + n + (refused ? ": API key not valid." : "."));
  } catch (const http::RequestError& e) {
    if (is_time_out(e) || timed_out(e)) return said(false, "No response: timeout.");
    return said(false, "No response: " + e.kind() + ".");
  } catch (const std::exception& e) {
    if (timed_out(e)) return said(false, "No response: timeout.");
    if (const char* words = answer_words(e)) {
      return said(false, "An answer came, but " + std::string(words) + " (" + kind_of(e) + ").");
    }
    return said(false, "No response: " + kind_of(e) + ".");
  }
}

}  // namespace

Json key_test(const std::string& service, const std::string& host) {
  const Service* s = service_named(service);
  if (!s) throw Refusal("unknown service " + service);
  std::optional<std::string> key = secrets::secret_get(s->item);
  if (!key || key->empty()) throw Refusal("No API key saved.");
  // Clarity's test reads only its tokens and the day archive.
  if (s->word == "clarity") return clarity::token_test(host);
  if (s->word == "slack" || s->word == "teams") return webhook_test(*s, *key);
  for (const Tester& t : TESTS) {
    if (t.word == service) return answered(t.run, *key, host);
  }
  throw NotYetError("testing a saved " + service + " key", "that service's connection");
}

}  // namespace zelto::connect
