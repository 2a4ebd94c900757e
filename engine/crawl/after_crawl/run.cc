// The run sequence of the extra fetch step: one connection, one client, one
// pacer, the families in order, a commit after each, one summary line.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/json.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "families.h"

namespace zelto::fetch {

namespace {

std::string delete_statement() {
  std::string list;
  for (const std::string& p : PURPOSES) list += (list.empty() ? "'" : ", '") + p + "'";
  return "DELETE FROM probes WHERE purpose IN (" + list + ")";
}

std::string host_of_start(const std::string& start) {
  try {
    return ascii_lower(crawl::split_url(start).host.value_or(""));
  } catch (const std::exception&) {
    return "";
  }
}

// The step's own client, with the resolve table of ZELTO_FETCH_RESOLVE
// ("host:port:address" entries separated by white space): names that tests
// and the demo point at 127.0.0.1 without asking a resolver.
class StepClient : public http::Client {
 public:
  StepClient()
      : inner_(http::ClientOptions{
            .timeout = 20, .user_agent = crawl::user_agent_text(), .verify_tls = true}) {
    if (const char* t = std::getenv("ZELTO_FETCH_RESOLVE")) resolve_ = split_whitespace(t);
  }
  http::Response send(const http::Request& request) override {
    if (resolve_.empty()) return inner_.send(request);
    http::Request r = request;
    r.resolve.insert(r.resolve.end(), resolve_.begin(), resolve_.end());
    return inner_.send(r);
  }
  void close() override { inner_.close(); }

 private:
  http::CurlClient inner_;
  std::vector<std::string> resolve_;
};

std::string summary(sql::Db& db) {
  Json out = Json::object();
  for (const sql::Row& r : db.query("SELECT purpose, count(*) FROM probes GROUP BY purpose")) {
    const std::string p = r[0].as_text();
    if (std::find(PURPOSES.begin(), PURPOSES.end(), p) != PURPOSES.end()) out[p] = r[1].as_int();
  }
  return dumps(out);
}

}  // namespace

std::string main(const RunOptions& o) {
  sql::Db db(std::filesystem::path(o.run) / "crawl.sqlite", {.create = false});
  std::map<std::string, std::string> settings;
  for (const sql::Row& r : db.query("SELECT key, value FROM settings")) {
    settings[r[0].as_text()] = r[1].as_text();
  }
  auto start = settings.find("start");
  if (start == settings.end()) {
    throw Error("The crawl in " + o.run +
                " names no start address (its settings have no start), so there is no site to "
                "make extra requests for.");
  }
  db.execute(delete_statement());

  Polite pacer(o.rps, o.clock);
  std::unique_ptr<http::Client> own;
  http::Client* client = o.client;
  if (!client) {
    own = std::make_unique<StepClient>();
    client = own.get();
  }
  AddressGuard guard(host_of_start(start->second), o.resolve);
  Step s{db, *client, pacer, o.clock, start->second, host_of_start(start->second), guard, {}};

  host_variant_family(s, o.hosts);
  db.commit();

  checks::Crawl c(o.run);
  auto robots_txt = settings.find("robots_txt");
  robots::Robots rules = robots::Robots::from_setting(
      robots_txt == settings.end() ? std::optional<std::string_view>()
                                   : std::optional<std::string_view>(robots_txt->second));
  mobile_alternate_family(s, c);
  if (!o.key.empty()) {
    if (valid_key(o.key)) {
      key_file_family(s, rules, o.key);
    } else {
      // The key is a secret: the run log keeps what is printed here, so
      // the message tells only its length.
      std::fprintf(stderr,
                   "The IndexNow key saved for this site (%zu characters) was not probed: a key "
                   "is 8 to 128 characters of letters a-z and A-Z, digits and \"-\". Save the "
                   "key exactly as your key file names it.\n",
                   o.key.size());
    }
  }
  db.commit();

  int n = image_sample(s, c, o.run, rules);
  db.execute("INSERT OR REPLACE INTO settings VALUES('image_license_sample', ?)",
             {std::to_string(n)});
  db.commit();

  blocked_resources(s, c);
  db.commit();
  client->close();
  return summary(db);
}

}  // namespace zelto::fetch
