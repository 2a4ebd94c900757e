// The subdomain lookup of the New Crawl sheet ("subdomains"), against one
// HTTPS server on 127.0.0.1 whose self-signed certificate names several
// hosts of the site. Every name reaches 127.0.0.1 (or the closed
// 127.0.0.2) through the engine's resolve table: nothing is looked up in
// DNS. A stored crawl of the site adds the hosts it links to.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/sqlite.h"
#include "engine_process.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* SITE = "127.0.0.1.nip.io";

// The certificate's names: the site, two subdomains, a wildcard and a
// host of another site, which is no subdomain.
constexpr const char* SANS =
    "subjectAltName=DNS:127.0.0.1.nip.io,DNS:www.127.0.0.1.nip.io,DNS:shop.127.0.0.1.nip.io,"
    "DNS:api.127.0.0.1.nip.io,DNS:*.127.0.0.1.nip.io,DNS:elsewhere.test";

std::string host_only(const std::string& header) {
  return header.substr(0, header.rfind(':'));
}

class Subdomains : public ::testing::Test {
 protected:
  void SetUp() override {
    cert = engine.root() / "site.pem";
    key = engine.root() / "site.key";
    std::string make =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
        "-days 2 -subj /CN=127.0.0.1.nip.io -addext '" +
        std::string(SANS) + "' -keyout '" + key.string() + "' -out '" + cert.string() +
        "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << "openssl made no certificate";
    server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    ASSERT_TRUE(server->is_valid());
    server->Get("/", [this](const httplib::Request& req, httplib::Response& res) {
      std::string host = host_only(req.get_header_value("Host"));
      {
        // The lookup asks its candidates at once, so handlers run side by side.
        std::lock_guard<std::mutex> hold(asked_lock);
        asked_hosts.push_back(host);
      }
      if (host == "api.127.0.0.1.nip.io") {
        res.set_content("{\"ok\": true}", "application/json");
      } else if (host == "old.127.0.0.1.nip.io") {
        res.status = 301;
        res.set_header("Location", origin(SITE) + "/");
      } else if (host == "gone.127.0.0.1.nip.io") {
        res.status = 404;
        res.set_content("<p>gone</p>", "text/html");
      } else {
        res.set_content("<html><title>" + host + "</title></html>", "text/html; charset=utf-8");
      }
    });
    port = server->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    thread = std::thread([this] { server->listen_after_bind(); });
    std::string table;
    for (const char* name : {"", "www.", "shop.", "api.", "blog.", "old.", "gone.", "x."}) {
      table += std::string(name) + SITE + ":" + std::to_string(port) + ":127.0.0.1 ";
    }
    // A site with no server at all, on the closed port 9.
    table += "plain.test:9:127.0.0.1 www.plain.test:9:127.0.0.1 ";
    table += std::string("dead.") + SITE + ":" + std::to_string(port) + ":127.0.0.2";
    engine.env()["ZELTO_FETCH_RESOLVE"] = table;
    engine.env()["ZELTO_CA_FILE"] = cert.string();
  }
  void TearDown() override {
    if (server) server->stop();
    if (thread.joinable()) thread.join();
  }
  std::string origin(const std::string& host) const {
    return "https://" + host + ":" + std::to_string(port);
  }
  // A finished crawl of `start` in the runs folder whose pages link to `links`.
  void stored_crawl(const std::string& folder, const std::string& start,
                    const std::vector<std::string>& links) {
    fs::create_directories(engine.runs() / folder);
    sql::Db db(engine.runs() / folder / "crawl.sqlite");
    db.execute("CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT)");
    db.execute("CREATE TABLE urls(url TEXT PRIMARY KEY, kind TEXT, state TEXT)");
    db.execute("CREATE TABLE responses(url TEXT PRIMARY KEY, status INT, content_type TEXT)");
    db.execute("INSERT INTO responses VALUES(?, 200, 'text/html')", {start});
    db.execute("CREATE TABLE links(src TEXT, dst TEXT, anchor TEXT, rel TEXT)");
    db.execute("INSERT INTO settings VALUES('start', ?)", {start});
    db.execute("INSERT INTO urls VALUES(?, 'html', 'fetched')", {start});
    for (const auto& dst : links) db.execute("INSERT INTO links VALUES(?,?,'','')", {start, dst});
    db.commit();
  }
  json lookup() {
    Answer a = engine.run({"subdomains", std::string(SITE) + ":" + std::to_string(port)});
    EXPECT_EQ(a.status, 0) << a.err;
    return json::parse(a.out, nullptr, false);
  }
  static std::vector<std::string> hosts(const json& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e["host"]);
    return out;
  }

  Engine engine;
  fs::path cert, key;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;
  std::mutex asked_lock;
  std::vector<std::string> asked_hosts;
  // The hosts whose home page the server was asked for, so far.
  std::vector<std::string> asked() {
    std::lock_guard<std::mutex> hold(asked_lock);
    return asked_hosts;
  }
};

TEST_F(Subdomains, CertificateNamesAreAskedForTheirHomePages) {
  json a = lookup();
  EXPECT_EQ(a["host"], SITE);
  EXPECT_EQ(hosts(a["sites"]), (std::vector<std::string>{"shop.127.0.0.1.nip.io"})) << a.dump();
  ASSERT_EQ(hosts(a["others"]), (std::vector<std::string>{"api.127.0.0.1.nip.io"})) << a.dump();
  EXPECT_EQ(a["others"][0]["status"], 200);
  EXPECT_EQ(a["others"][0]["error"], "It answers with no HTML page.");
  EXPECT_EQ(a["sites"][0]["status"], 200);
  EXPECT_EQ(a["sites"][0]["from"], json::array({"certificate"}));
  // The site itself, its www form, the wildcard and the other site's host
  // are no candidates.
  EXPECT_EQ(a["names"], 2);
  for (const auto& h : asked()) EXPECT_NE(h, "www.127.0.0.1.nip.io");
}

TEST_F(Subdomains, HostsTheStoredCrawlsLinkToAreCandidatesToo) {
  std::string start = origin(SITE) + "/";
  stored_crawl("site-one", start,
               {origin("blog." + std::string(SITE)) + "/post", origin("old." + std::string(SITE)),
                origin("gone." + std::string(SITE)) + "/x", origin("dead." + std::string(SITE)),
                origin("shop." + std::string(SITE)) + "/cart", "https://elsewhere.test/",
                origin(SITE) + "/about"});
  // Another site's crawl adds nothing, even when it links below this site.
  stored_crawl("other-site", "https://other.test/", {origin("x." + std::string(SITE)) + "/"});

  json a = lookup();
  EXPECT_EQ(hosts(a["sites"]),
            (std::vector<std::string>{"blog.127.0.0.1.nip.io", "shop.127.0.0.1.nip.io"}))
      << a.dump();
  EXPECT_EQ(hosts(a["others"]),
            (std::vector<std::string>{"api.127.0.0.1.nip.io", "dead.127.0.0.1.nip.io",
                                      "gone.127.0.0.1.nip.io", "old.127.0.0.1.nip.io"}))
      << a.dump();
  EXPECT_EQ(a["names"], 6);
  json by;
  for (const auto& e : a["sites"]) by[e["host"].get<std::string>()] = e;
  for (const auto& e : a["others"]) by[e["host"].get<std::string>()] = e;
  EXPECT_EQ(by["shop.127.0.0.1.nip.io"]["from"], json::array({"certificate", "links"}));
  EXPECT_EQ(by["blog.127.0.0.1.nip.io"]["from"], json::array({"links"}));
  EXPECT_EQ(by["old.127.0.0.1.nip.io"]["error"], "It redirects to 127.0.0.1.nip.io.");
  EXPECT_EQ(by["gone.127.0.0.1.nip.io"]["error"], "It answers with status 404.");
  EXPECT_TRUE(by["dead.127.0.0.1.nip.io"]["status"].is_null());
  EXPECT_FALSE(by["dead.127.0.0.1.nip.io"]["error"].get<std::string>().empty());
  // Each candidate is asked once.
  const std::vector<std::string> seen = asked();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "shop.127.0.0.1.nip.io"), 1);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "x.127.0.0.1.nip.io"), 0);
}

TEST_F(Subdomains, ASiteWithoutTlsOrCrawlsHasNoneAndBadNamesAreRefused) {
  Answer plain = engine.run({"subdomains", "plain.test:9"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  json a = json::parse(plain.out);
  EXPECT_EQ(a["sites"], json::array());
  EXPECT_EQ(a["others"], json::array());
  EXPECT_EQ(a["names"], 0);
  // An address has none, and nothing is asked.
  Answer address = engine.run({"subdomains", "127.0.0.1:" + std::to_string(port)});
  ASSERT_EQ(address.status, 0) << address.err;
  EXPECT_EQ(json::parse(address.out)["names"], 0);
  EXPECT_TRUE(asked().empty());

  EXPECT_EQ(engine.run({"subdomains"}).status, 2);
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {{"localhost", "is not a site name"},
               {"exa mple.com", "is not a site name"},
               {"example.com:99999", "The port in"},
               {"../../etc", "is not a site name"},
               {"a..example.com", "is not a site name"}};
  for (const auto& c : cases) {
    Answer bad = engine.run({"subdomains", c.text});
    EXPECT_EQ(bad.status, 1) << c.text;
    EXPECT_NE(bad.err.find(c.says), std::string::npos) << c.text << ": " << bad.err;
  }
}

}  // namespace
}  // namespace zelto::testing
