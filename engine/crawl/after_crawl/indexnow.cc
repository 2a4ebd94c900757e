// IndexNow after a full crawl that ended on its own: the HTML pages that
// changed or are new since the compared crawl are sent in one submission,
// when the site hosts the key file at its root.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "after_crawl.h"
#include "core/endpoints.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "folders/secrets/secrets.h"

namespace zelto::fetch {

namespace {

namespace fs = std::filesystem;

// The most addresses one submission may carry.
constexpr std::size_t kMaxUrls = 10000;

std::string setting(sql::Db& db, const char* key) {
  auto row = db.query_one("SELECT value FROM settings WHERE key=?", {key});
  return row && !(*row)[0].is_null() ? (*row)[0].as_text() : "";
}

// The changed and new addresses of changes.json.
std::set<std::string> changed_or_new(const fs::path& run) {
  std::ifstream in(run / "changes.json");
  std::stringstream text;
  text << in.rdbuf();
  Json doc = try_parse_json(text.str());
  std::set<std::string> out;
  if (!doc.is_object()) return out;
  if (doc.contains("changed") && doc["changed"].is_object())
    for (const auto& [url, rules] : doc["changed"].items()) out.insert(url);
  if (doc.contains("new") && doc["new"].is_array())
    for (const Json& u : doc["new"])
      if (u.is_string()) out.insert(u.get<std::string>());
  return out;
}

// Those of them that answered 200 with an HTML page.
std::vector<std::string> html_pages(sql::Db& db, const std::set<std::string>& urls) {
  std::vector<std::string> out;
  db.each(
      "SELECT url FROM responses WHERE status=200 AND content_type LIKE 'text/html%' ORDER BY url",
      {}, [&](const sql::Row& r) {
        if (urls.count(r[0].as_text()) && out.size() < kMaxUrls) out.push_back(r[0].as_text());
        return true;
      });
  return out;
}

// A site on this computer is nobody's to announce: its pages go only to a
// stand-in endpoint (ZELTO_ENDPOINT_INDEXNOW), never to the public one.
bool kept_home(const crawl::SplitUrl& site) {
  const std::string host = lower(site.host.value_or(""));
  const bool loopback = host == "localhost" || host.starts_with("127.") || host == "::1" ||
                        host.ends_with(".localhost");
  const char* standin = std::getenv("ZELTO_ENDPOINT_INDEXNOW");
  return loopback && !(standin && *standin);
}

}  // namespace

Json submit_indexnow(const fs::path& run, const std::string& key, http::Client& client,
                     const std::function<void(const std::string&)>& note) {
  if (key.empty()) return nullptr;
  std::vector<std::string> pages;
  std::string start;
  {
    sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
    start = setting(db, "start");
    if (setting(db, "mode") != "full" || !setting(db, "stopped").empty() ||
        setting(db, "finished_at").empty())
      return nullptr;
    pages = html_pages(db, changed_or_new(run));
  }
  if (pages.empty() || start.empty()) return nullptr;
  if (!valid_key(key)) {
    note("The IndexNow key saved in Zelto (" + std::to_string(key.size()) +
         " characters) is not one IndexNow takes, so the changed pages were not sent: save a key "
         "of 8 to 128 letters, digits and \"-\".");
    return nullptr;
  }
  crawl::SplitUrl site = crawl::split_url(start);
  if (kept_home(site)) return nullptr;
  const std::string origin = site.scheme + "://" + site.authority;
  const std::string key_file = origin + "/" + key + ".txt";
  http::Request ask;
  ask.url = key_file;
  ask.headers.set("User-Agent", crawl::user_agent_text());
  ask.timeout = 20;
  int key_status = 0;
  try {
    http::Response r = client.send(ask);
    key_status = r.status;
    if (r.status == 200 && strip(r.body) == key) key_status = -1;
  } catch (const Error&) {
  }
  if (key_status != -1) {
    note("IndexNow was not used: the key file " + origin + "/<your key>.txt " +
         (key_status ? "answered " + std::to_string(key_status) : std::string("did not answer")) +
         " instead of holding the key; host it at the root of the site, then crawl again.");
    return nullptr;
  }
  Json body = {{"host", site.host.value_or("")},
               {"key", key},
               {"keyLocation", key_file},
               {"urlList", pages}};
  http::Request submit;
  submit.method = "POST";
  submit.url = endpoint("INDEXNOW") + "/indexnow";
  submit.headers.set("User-Agent", crawl::user_agent_text());
  submit.headers.set("Content-Type", "application/json; charset=utf-8");
  submit.body = dumps(body);
  submit.timeout = 30;
  try {
    http::Response r = client.send(submit);
    const bool taken = r.status == 200 || r.status == 202;
    return Json{{"state", taken ? "sent" : "failed"},
                {"sent", taken ? static_cast<long long>(pages.size()) : 0LL},
                {"status", r.status}};
  } catch (const Error&) {
    return Json{{"state", "failed"}, {"sent", 0}, {"status", nullptr}};
  }
}

}  // namespace zelto::fetch

extern "C" int zelto_indexnow_step(const char* run, char* answer, std::size_t size) {
  using namespace zelto;
  try {
    std::string key = secrets::secret_get(fetch::INDEXNOW_KEY_ITEM).value_or("");
    http::CurlClient client(http::ClientOptions{.timeout = 30, .ca_file = ca_file()});
    std::string why;
    Json got = fetch::submit_indexnow(run ? run : "", key, client, [&](const std::string& said) {
      std::printf("@NOTE\tindexnow\t%s\n", said.c_str());
      std::fflush(stdout);
      why = said;
    });
    // Not used for a reason the person can act on: the answer says it too,
    // so the end of the crawl can tell it.
    if (got.is_null() && !why.empty()) got = Json{{"state", "not used"}, {"sent", 0}, {"why", why}};
    std::snprintf(answer, size, "%s", dumps(got).c_str());
    return 0;
  } catch (const std::exception& e) {
    std::snprintf(answer, size, "%s", e.what());
    return 1;
  }
}
