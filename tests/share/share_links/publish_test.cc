// Publishing, updating and turning off links against the loopback share
// service stand-in, the blobs opened again by python3-cryptography, and the
// command line's answers.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include "core/files.h"
#include "core/gzip.h"
#include "folders/secrets/secrets.h"
#include "link_home.h"
#include "share/mirror/mirror.h"
#include "share/share_links/share_links.h"
#include "share_standin_process.h"

namespace fs = std::filesystem;
namespace zl = zelto::link;
namespace secrets = zelto::secrets;
using zelto::Json;
using zelto::testkit::ShareStandIn;

namespace {

// Runs a command through the shell and returns all it writes to standard output. Its exit status
// is dropped, so a command that fails shows up only as missing or unexpected text.
std::string shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  char buf[4096];
  // fread's count, not a terminator, says how much to append, so zero bytes in the output survive;
  // a count of 0 ends the loop.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  ::pclose(p);
  return out;
}

class Publish : public ::testing::Test {
 protected:
  void SetUp() override {
    // data() goes through home(), whose first call sets the ZELTO_ variables, so they are in place
    // before the engine is used. The folders outlive a test, hence the emptying.
    fs::remove_all(data());
    fs::remove_all(runs());
    fs::remove_all(home() / "downloads");
    fs::create_directories(runs());
    fs::create_directories(data());
    server_ = std::make_unique<ShareStandIn>(zelto::testkit::scratch_folder(
        "link", ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    setenv("ZELTO_MIRROR", server_->base().c_str(), 1);
    // Cleared so that a value from outside does not reach the engine: tests below expect exact
    // piece counts and sizes.
    unsetenv("ZELTO_LINK_PIECE");
    // shop-1 started later than shop-2, so it is the newer one. Of its four pages two count as
    // HTML in the index: the stylesheet does not, and neither does the 404 page, although its type
    // is text/html.
    make_crawl("shop-1", "https://shop.test/", "1741122420",
               {{"https://shop.test/", 200, "text/html"},
                {"https://shop.test/a", 200, "text/html; charset=utf-8"},
                {"https://shop.test/x.css", 200, "text/css"},
                {"https://shop.test/gone", 404, "text/html"}});
    make_crawl("shop-2", "https://shop.test/", "1741000000",
               {{"https://shop.test/", 200, "text/html"}});
    make_crawl("blog-1", "https://blog.test/", "1741000000",
               {{"https://blog.test/", 200, "text/html"}});
  }
  void direct() { secrets::secret_set(zelto::mirror::TOKEN_ITEM, "mt-1", "share"); }
  std::vector<std::string> lines;
  // The callback appends to lines through this, so it must not outlive the fixture. The lines of
  // several publishes in one test add up.
  zl::Say say() {
    return [this](const std::string& l) { lines.push_back(l); };
  }
  std::string blob(const std::string& id) { return zelto::read_file(server_->blob(id)); }
  // Names of the stored blobs, sorted because a directory is listed in no fixed order; empty while
  // there is no blobs folder.
  std::vector<std::string> kept() {
    std::vector<std::string> out;
    if (fs::exists(server_->dir() / "blobs"))
      for (const auto& e : fs::directory_iterator(server_->dir() / "blobs"))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The index of a link, opened by this module.
  Json index_of(const Json& r) {
    // An address is the base, /v/, the 20 characters of the index blob's id, # and the key text.
    // The + 3 steps over /v/ and the + 1 over #.
    const std::string address = r["link"].get<std::string>();
    const std::string key = zl::key_bytes(address.substr(address.find('#') + 1));
    const std::string id = address.substr(address.find("/v/") + 3, 20);
    auto plain = zl::open(key, blob(id), zl::TAG);
    EXPECT_TRUE(plain);
    // The opened bytes are gzipped JSON. If the blob did not open, the failure is already recorded
    // and the caller goes on with a null value.
    return plain ? zelto::loads(zelto::gunzip(*plain).data) : Json();
  }
  std::unique_ptr<ShareStandIn> server_;
};

// Returns the message of what f throws, or a marker that differs from the expected sentences, so
// that a missing failure shows as a plain mismatch.
std::string failure_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no failure)";
}

TEST_F(Publish, ALinkOpensInPythonAndItsIndexIdIsTheNamedHash) {
  // The crawls' labels are in the computer's zone: here one with summer time.
  setenv("TZ", "America/Chicago", 1);
  direct();
  write_text(runs() / "shop-1" / "report.pdf", "%PDF-1.7 a report");
  write_text(runs() / "shop-1" / "files.json",
             Json::array({{{"path", (runs() / "shop-1" / "report.pdf").string()},
                           {"where", "here"},
                           {"kind", "pdf"},
                           {"at", 1}}})
                 .dump());
  // none.test has no crawl. It gets no progress line and no entry in the index, and the publish
  // still succeeds.
  Json spec = {
      {"hosts", {"shop.test", "none.test", "blog.test"}},
      {"crawls", {{"shop.test", {"shop-1", "shop-2"}}, {"blog.test", {"blog-1"}}}},
      {"files", {{{"host", "shop.test"}, {"path", (runs() / "shop-1" / "report.pdf").string()}}}},
      {"quoril", {{"plan", true}}}};
  Json r = zl::publish(spec, "", say());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "@LINK\t1\t4\tpacking shop.test", "@LINK\t1\t4\tlocking report.pdf",
                       "@LINK\t2\t4\tpacking blog.test", "@LINK\t4\t4\tlocking the index"}));
  EXPECT_EQ(r["updated_link"], false);
  EXPECT_FALSE(r.contains("key"));
  EXPECT_EQ(r["crawls"], 3);
  EXPECT_EQ(r["files"], 1);
  const std::string id = r["id"].get<std::string>();
  ASSERT_EQ(id.size(), 16u);
  const std::string address = r["link"].get<std::string>();
  const std::string key_text = address.substr(address.find('#') + 1);
  // 32 key bytes make 43 characters of base64 once the single = of padding is dropped; the Python
  // code below adds it back.
  ASSERT_EQ(key_text.size(), 43u);
  const std::string bid = address.substr(address.find("/v/") + 3, 20);
  EXPECT_EQ(address, server_->base() + "/v/" + bid + "#" + key_text);
  // The index blob's id is the first 20 hex digits of the SHA-256 of a text in which only the
  // link's id varies. So an update of the link keeps its address.
  EXPECT_EQ(shell("printf 'app:link:%s:index' " + id + " | sha256sum | cut -c1-20"), bid + "\n");
  EXPECT_EQ(r["parts"].back(), bid) << "the index is stored last";

  // python3-cryptography opens the index as it was stored, and gunzip reads it.
  const fs::path dir = server_->dir();
  write_text(dir / "key.txt", key_text);
  // A stored blob is a 12-byte nonce followed by the ciphertext with its tag. zelto-mirror-1 is
  // the associated data: with any other text there, decrypt fails. The && keeps gunzip from
  // running when Python failed.
  std::string py = shell(
      "python3 -c \"import base64,sys,gzip,json;"
      "from cryptography.hazmat.primitives.ciphers.aead import AESGCM;"
      "k=base64.urlsafe_b64decode(open(sys.argv[1]).read()+'=');"
      "b=open(sys.argv[2],'rb').read();"
      "p=AESGCM(k).decrypt(b[:12],b[12:],b'zelto-mirror-1');"
      "open(sys.argv[3],'wb').write(p)\" " +
      (dir / "key.txt").string() + " " + server_->blob(bid).string() + " " +
      (dir / "index.gz").string() + " && gunzip -c " + (dir / "index.gz").string());
  Json index = zelto::loads(py);
  EXPECT_EQ(index["format"], "zelto-mirror-1");
  EXPECT_EQ(index["portfolio"], true);
  EXPECT_EQ(index["name"], "Shared properties");
  EXPECT_EQ(index["made_with"], "Zelto");
  ASSERT_EQ(index["sites"].size(), 2u);
  const Json& shop = index["sites"][0];
  EXPECT_EQ(shop["host"], "shop.test");
  EXPECT_EQ(shop["urls"], 4);
  EXPECT_EQ(shop["html"], 2);
  // The crawl started at 21:07 UTC, and CST is six hours behind: 3:07 PM. The label was fixed at
  // publishing, so TZ is no longer needed after this.
  EXPECT_EQ(shop["crawls"][0]["label"], "Crawl of Mar 4, 2025, 3:07 PM CST");
  unsetenv("TZ");
  // The spec asks for the plan, but none is on disk for shop.test, so nothing is added.
  EXPECT_EQ(shop["quoril"], Json::object());
  ASSERT_EQ(shop["files"].size(), 1u);
  const Json& file = shop["files"][0];
  EXPECT_EQ(file["name"], "report.pdf");
  EXPECT_EQ(file["kind"], "pdf");
  EXPECT_EQ(file["blob"], file["blobs"][0]);
  const std::string key = zl::key_bytes(key_text);
  // A file is locked as it is, without gzip, and opens with FILE_TAG; the index and the site parts
  // are gzipped JSON under TAG.
  EXPECT_EQ(zl::open(key, blob(file["blob"].get<std::string>()), zl::FILE_TAG),
            "%PDF-1.7 a report");
  auto site = zl::open(key, blob(shop["blob"].get<std::string>()), zl::TAG);
  ASSERT_TRUE(site);
  Json bundle = zelto::loads(zelto::gunzip(*site).data);
  EXPECT_EQ(bundle["bundle"], true);
  EXPECT_EQ(bundle["crawls"].size(), 2u);

  // links.json keeps neither the key nor the address that carries it.
  const std::string stored = zelto::read_file(data() / "links.json");
  EXPECT_EQ(stored.find(key_text), std::string::npos);
  // The record's link stops before the #. The key lies in the secret store under the link's own
  // item, and listing joins the two.
  EXPECT_EQ(zl::records()[0]["link"], server_->base() + "/v/" + bid);
  EXPECT_EQ(secrets::secret_get(zl::key_item(id)), key_text);
  EXPECT_EQ(zl::listing()["links"][0]["link"], address) << "the listing puts the key back";
}

TEST_F(Publish, AnUpdateKeepsTheAddressAndAnInterruptedOneLeavesTheEarlierVersionWhole) {
  direct();
  write_text(runs() / "shop-1" / "a.md", "notes");
  write_text(runs() / "shop-1" / "files.json",
             Json::array({{{"path", (runs() / "shop-1" / "a.md").string()},
                           {"where", "here"},
                           {"kind", "markdown"},
                           {"at", 1}}})
                 .dump());
  Json spec = {
      {"hosts", {"shop.test"}},
      {"files", {{{"host", "shop.test"}, {"path", (runs() / "shop-1" / "a.md").string()}}}}};
  Json first = zl::publish(spec, "", say());
  const std::vector<std::string> first_blobs = kept();
  // The site part, the file and the index.
  EXPECT_EQ(first_blobs.size(), 3u);

  // An update cut short after its first part: the earlier link opens as it was.
  spec["id"] = first["id"];
  // An id in the spec makes publish update that link instead of making a new one.
  server_->set_state({{"head_status", 503}});
  EXPECT_EQ(failure_of([&] { zl::publish(spec, "", say()); }),
            "Sent, but the share link does not open yet (the share service answered 503). Try "
            "again in a moment.");
  server_->set_state(Json::object());
  // The index keeps its blob id across versions, so the first address is read again here to see
  // which version it leads to.
  Json before = index_of(first);
  EXPECT_EQ(before["sites"][0]["files"][0]["name"], "a.md");
  for (const auto& b : first_blobs) EXPECT_TRUE(fs::exists(server_->blob(b))) << b;
  EXPECT_EQ(zl::open(zl::key_bytes(first["link"].get<std::string>().substr(
                         first["link"].get<std::string>().find('#') + 1)),
                     blob(before["sites"][0]["files"][0]["blob"].get<std::string>()), zl::FILE_TAG),
            "notes");

  // The update done: same address, same created, the file dropped and its blob deleted.
  spec.erase("files");
  Json second = zl::publish(spec, "", say());
  EXPECT_EQ(second["link"], first["link"]);
  EXPECT_EQ(second["created"], first["created"]);
  EXPECT_EQ(second["updated_link"], true);
  // Not strictly greater, because both publishes may fall on the same clock reading.
  EXPECT_GE(second["updated"].get<double>(), first["updated"].get<double>());
  EXPECT_EQ(index_of(second)["sites"][0]["files"], Json::array());
  std::vector<std::string> now = kept();
  std::vector<std::string> stored = second["parts"].get<std::vector<std::string>>();
  for (const auto& b : stored) EXPECT_TRUE(fs::exists(server_->blob(b))) << b;
  // Parts that both versions list, such as the index, are passed over; only those the new version
  // no longer uses must be gone.
  for (const auto& b : first["parts"].get<std::vector<std::string>>())
    if (std::find(stored.begin(), stored.end(), b) == stored.end()) {
      EXPECT_FALSE(fs::exists(server_->blob(b))) << "the earlier part " << b << " is deleted";
    }
  EXPECT_EQ(zl::records().size(), 1u);

  // Turning it off: every blob deleted, then the link and its key forgotten.
  Json off = zl::off(second["id"].get<std::string>());
  EXPECT_EQ(off, (Json{{"id", second["id"]}, {"off", true}, {"parts", stored.size()}}));
  // An upper bound rather than zero, which leaves room for blobs that the record does not list,
  // such as some of the interrupted update. The stored parts were all found above, so the
  // subtraction does not wrap.
  EXPECT_TRUE(kept().size() <= now.size() - stored.size());
  EXPECT_EQ(zl::records(), Json::array());
  // A missing item and an empty one both count as forgotten.
  EXPECT_EQ(secrets::secret_get(zl::key_item(second["id"].get<std::string>())).value_or(""), "");
  EXPECT_EQ(failure_of([&] { zl::off(second["id"].get<std::string>()); }),
            "There is no such link on this computer.");
}

TEST_F(Publish, OnTheAccountRouteAFileIsCutToTheAccountsPieces) {
  // direct() is not called here: an account token and the server named in online.json select the
  // other route.
  secrets::secret_set("zelto-online-token", "tok-1", "online");
  write_text(data() / "online.json", Json{{"server", server_->base()}}.dump());
  const fs::path big = home() / "downloads" / "big.bin";
  fs::create_directories(big.parent_path());
  {
    std::FILE* f = std::fopen(big.c_str(), "wb");
    std::string mb(1000000, 'z');
    for (int i = 0; i < 100; ++i) std::fwrite(mb.data(), 1, mb.size(), f);
    std::fclose(f);
  }
  Json spec = {{"hosts", {"shop.test"}},
               {"files", {{{"host", "shop.test"}, {"path", big.string()}}}}};
  Json r = zl::publish(spec, "", say());
  // The source can go now, since index_of reads only what the service holds.
  fs::remove(big);
  Json file = index_of(r)["sites"][0]["files"][0];
  EXPECT_EQ(file["kind"], "file");
  EXPECT_EQ(file["bytes"], 100000000);
  ASSERT_EQ(file["blobs"].size(), 2u);
  // 82837504 is 79 MiB. The two sizes add up to 100000028, the file plus 28 bytes: 12 for the
  // nonce and 16 for the GCM tag. So the file is locked once as a whole and then cut, and a piece
  // does not open alone.
  EXPECT_EQ(fs::file_size(server_->blob(file["blobs"][0].get<std::string>())), 82837504u);
  EXPECT_EQ(fs::file_size(server_->blob(file["blobs"][1].get<std::string>())), 17162524u);
  for (const auto& q : server_->requests())
    if (q["method"] == "PUT") {
      EXPECT_EQ(q["path"].get<std::string>().rfind("/api/mirror/blob/", 0), 0u);
    }
}

TEST_F(Publish, AFileOfTwoGibibytesIsCarriedAndOneByteMoreIsNot) {
  direct();
  server_->set_state({{"discard", true}});
  const fs::path dir = home() / "downloads";
  fs::create_directories(dir);
  // Sparse files: no disk is used for their zeros.
  for (auto [name, size] :
       {std::pair{"two.bin", 2147483648LL}, std::pair{"over.bin", 2147483649LL}}) {
    std::FILE* f = std::fopen((dir / name).c_str(), "wb");
    ASSERT_EQ(::ftruncate(::fileno(f), size), 0);
    std::fclose(f);
  }
  Json spec = {{"hosts", {"shop.test"}},
               {"files",
                {{{"host", "shop.test"}, {"path", (dir / "two.bin").string()}},
                 {{"host", "shop.test"}, {"path", (dir / "over.bin").string()}}}}};
  Json r = zl::publish(spec, "", say());
  fs::remove(dir / "two.bin");
  fs::remove(dir / "over.bin");
  // A file that is too big is left out with a @LINKSKIP line, and the link is published without
  // it.
  EXPECT_EQ(r["files"], 1);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "@LINKSKIP\tover.bin\tover 2 GB, too big to unlock in a browser"),
            lines.end());
  std::uint64_t sent = 0;
  int pieces = 0;
  for (const auto& q : server_->requests()) {
    if (q["method"] != "PUT") continue;
    sent += q["length"].get<std::uint64_t>();
    ++pieces;
  }
  // The site part, 14 pieces of 150 MiB at most (the last one with the rest), the index.
  EXPECT_EQ(pieces, 1 + 14 + 1);
  EXPECT_GT(sent, 2147483648ULL + 28);
}

TEST_F(Publish, WhatIsRefusedBeforeAnythingIsStored) {
  struct Case {
    const char* why;
    bool route;
    Json spec;
    std::string failure;
  };
  // In the second case crawls is a list and not keyed by host, so it picks no crawl. The newest
  // crawl is the default only when crawls is absent or empty.
  const std::vector<Case> cases = {
      {"no way to the share service",
       false,
       {{"hosts", {"shop.test"}}},
       std::string(zelto::mirror::NO_WAY)},
      {"no crawl chosen",
       true,
       {{"hosts", {"shop.test"}}, {"crawls", {"x"}}},
       "Choose at least one crawl to share."},
      {"no property", true, Json::object(), "Choose a property to share."},
      {"an unknown portfolio",
       true,
       {{"portfolio", "p9"}},
       "There is no such portfolio on this computer."},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that a links.json found afterwards can only come from this one.
    fs::remove_all(data());
    fs::create_directories(data());
    if (c.route) direct();
    EXPECT_EQ(failure_of([&] { zl::publish(c.spec, "", say()); }), c.failure) << c.why;
    EXPECT_FALSE(fs::exists(data() / "links.json")) << c.why;
  }
  // Checked over all cases together: not one request went out, even where a token was stored.
  EXPECT_TRUE(server_->requests().empty());
  EXPECT_EQ(failure_of([] { zl::off("nope"); }), "There is no such link on this computer.");
}

TEST_F(Publish, OnlyFilesOfTheRunsAndDownloadsFoldersTravel) {
  direct();
  const fs::path outside = zelto::testkit::scratch_folder("link", "outside") / "secret.txt";
  write_text(outside, "private");
  write_text(home() / "downloads" / "brief.md", "brief");
  // A run's file list that names a file elsewhere does not make it travel.
  write_text(
      runs() / "shop-1" / "files.json",
      Json::array({{{"path", outside.string()}, {"where", "here"}, {"kind", "pdf"}, {"at", 1}}})
          .dump());
  Json spec = {
      {"hosts", {"shop.test"}},
      {"files",
       {{{"host", "shop.test"}, {"path", outside.string()}},
        {{"host", "www.SHOP.test"}, {"path", (home() / "downloads" / "brief.md").string()}},
        {{"host", "shop.test"}, {"path", (home() / "downloads" / "missing.md").string()}},
        {{"host", "other.test"}, {"path", (home() / "downloads" / "brief.md").string()}}}}};
  Json r = zl::publish(spec, "", say());
  Json files = index_of(r)["sites"][0]["files"];
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]["name"], "brief.md");
  // No files.json lists brief.md, so the kind follows from its name.
  EXPECT_EQ(files[0]["kind"], "markdown");
}

TEST_F(Publish, TurningOffKeepsTheLinkWhenTheServiceDoesNotConfirm) {
  direct();
  Json r = zl::publish({{"hosts", {"shop.test"}}}, "", say());
  const std::vector<std::string> parts = r["parts"].get<std::vector<std::string>>();
  server_->set_state({{"delete_fail", {parts[0]}}});
  EXPECT_EQ(failure_of([&] { zl::off(r["id"].get<std::string>()); }),
            "The share service could not be reached: the link still works. Try again in a moment.");
  // The record stays, so that turning off can be tried again.
  EXPECT_EQ(zl::records().size(), 1u);
  int deletes = 0;
  for (const auto& q : server_->requests()) deletes += q["method"] == "DELETE";
  EXPECT_EQ(deletes, static_cast<int>(parts.size())) << "every part is tried";
  server_->set_state(Json::object());
  // The second try reports the full number of parts, although the first had already deleted some:
  // a part that is gone does not count as a failure.
  EXPECT_EQ(zl::off(r["id"].get<std::string>())["parts"], parts.size());
  EXPECT_EQ(zl::records(), Json::array());
}

// Four links published at once by four engine processes: every one is kept
// in links.json (each process reads the list afresh under its lock).
TEST_F(Publish, LinksPublishedAtOnceAreAllKept) {
  direct();
  const std::string bridge = std::string(ZELTO_ENGINE_DIR) + "/app/bridge";
  write_text(server_->dir() / "spec.json", R"({"hosts": ["shop.test"]})");
  std::vector<FILE*> running;
  for (int i = 0; i < 4; ++i)
    running.push_back(::popen(
        (bridge + " -m zelto_link publish <" + (server_->dir() / "spec.json").string() + " 2>&1")
            .c_str(),
        "r"));
  for (FILE* p : running) {
    char buf[4096];
    // Read to the end before pclose: a child that writes more than the pipe holds would otherwise
    // block, or be cut off when the pipe closes.
    while (std::fread(buf, 1, sizeof buf, p) > 0) {
    }
    EXPECT_EQ(::pclose(p), 0);
  }
  Json rs = zl::records();
  ASSERT_EQ(rs.size(), 4u) << rs.dump();
  std::set<std::string> ids;
  for (const Json& r : rs) ids.insert(r["id"].get<std::string>());
  EXPECT_EQ(ids.size(), 4u);
}

// The command line through the engine host, as the window's requests and
// jobs run it: one JSON text, or a sentence on standard error and status 1.
TEST_F(Publish, TheCommandLineAnswersOneJsonTextOrASentence) {
  const std::string bridge = std::string(ZELTO_ENGINE_DIR) + "/app/bridge";
  const fs::path in = server_->dir() / "stdin.txt";
  const fs::path err = server_->dir() / "stderr.txt";
  // Runs one command line with its input from a file, so that an empty input is an end of file at
  // once. Standard error goes to a file that each run overwrites, which keeps it apart from the
  // answer.
  auto run = [&](const std::string& words, const std::string& input, int* status) {
    write_text(in, input);
    std::string out;
    FILE* p = ::popen(
        (bridge + " -m zelto_link " + words + " <" + in.string() + " 2>" + err.string()).c_str(),
        "r");
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    // pclose gives a wait status, not the exit code itself; -1 marks a run that did not exit
    // normally, and no case expects it.
    int rc = ::pclose(p);
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
  };
  struct Case {
    const char* why;
    std::string words, input;
    int status;
    std::string err;  // the start of standard error; "" when none
  };
  // The words go into the shell command unquoted: "list extra" becomes two arguments and "" none.
  // No token is stored, so a good spec takes publish as far as NO_WAY, while plan and list need no
  // route.
  const std::vector<Case> cases = {
      {"an empty input is the empty spec", "plan", "", 1, "Choose a property to share.\n"},
      {"a blank is no JSON", "plan", " ", 1, "The JSON text is not valid"},
      {"a list is no spec", "publish", "[]", 1,
       "The link spec on standard input is not a JSON object."},
      {"the words are exact", "Plan", "{}", 1, "usage: zelto_link.py plan|publish|list|off ID\n"},
      {"no word", "", "", 1, "usage: zelto_link.py plan|publish|list|off ID\n"},
      {"off needs an id", "off", "", 1, "Turning a link off needs its id: off ID.\n"},
      {"publish without a way to the service", "publish", R"({"hosts": ["shop.test"]})", 1,
       std::string(zelto::mirror::NO_WAY) + "\n"},
      {"list ignores further words and the input", "list extra", "not json", 0, ""},
      {"a plan", "plan", R"({"hosts": ["shop.test"]})", 0, ""},
  };
  for (const Case& c : cases) {
    int status = 0;
    std::string out = run(c.words, c.input, &status);
    EXPECT_EQ(status, c.status) << c.why;
    std::string said = zelto::read_file(err);
    EXPECT_EQ(said.rfind(c.err, 0), 0u) << c.why << ": " << said;
    if (c.status == 0) {
      EXPECT_TRUE(out.ends_with("\n")) << c.why;
      // One newline, and that at the end: the JSON stands on a single line.
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << c.why;
      EXPECT_NO_THROW(zelto::loads(out)) << c.why;
    } else {
      EXPECT_EQ(out.find("RESULT "), std::string::npos) << c.why;
    }
  }
}

}  // namespace
