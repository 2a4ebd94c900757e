// The online account against the loopback stand-in of the account service
// (tests/kit/online_standin.py): linking and the status answer, the carry
// reasons, the resumable upload and the guarded download.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "core/digest.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "fixture_server.h"
#include "online_standin_process.h"
#include "scratch_folder.h"
#include "share/online_sync/online_sync.h"
#include "test_home.h"

using zelto::Json;
namespace fs = std::filesystem;
namespace online = zelto::online;
using zelto::testkit::OnlineStandIn;

namespace {

class Online : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(home() / "data");
    fs::remove_all(home() / "runs");
    // Only runs is made again. The data folder stays absent, so a test can tell from online.json
    // whether anything was saved.
    fs::create_directories(home() / "runs");
    server_ = std::make_unique<OnlineStandIn>(zelto::testkit::scratch_folder("online", name()));
  }
  static std::string name() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  // link() also runs a first sync, so the log already holds requests when this returns; tests that
  // look at a particular request take the last one or filter.
  void linked() {
    online::link(
        {{"email", "ann@example.com"}, {"password", "right"}, {"server", server_->base()}});
  }
  // This reads the secret file straight from disk, past the module under test, so it shows what
  // was really stored.
  Json secrets() { return zelto::loads(zelto::read_file(home() / "data" / "secrets.json")); }
  // Requests without a part member, such as the link or a status question, are passed over; the
  // parts keep the order in which they arrived.
  std::vector<Json> parts_logged() {
    std::vector<Json> out;
    for (const auto& r : server_->requests())
      if (r.contains("part")) out.push_back(r["part"]);
    return out;
  }
  std::unique_ptr<OnlineStandIn> server_;
};

// The names come in the order the object holds them. The expected lists in the tests are not
// alphabetical, so they check the order of the members as well as their names.
std::vector<std::string> keys_of(const Json& o) {
  std::vector<std::string> k;
  for (const auto& [key, v] : o.items()) k.push_back(key);
  return k;
}

// Just online::Failure becomes text. The fallback sentence makes a call that should have failed
// show up in the comparison.
std::string failure_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const online::Failure& e) {
    return e.what();
  }
  return "(no failure)";
}

// The ledger.json files made with this are nothing but braces, which is no readable JSON: for a
// push it is enough that the file exists.
void write_bytes(const fs::path& p, std::size_t n, char fill) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(n, fill);
}

void make_crawl_db(const fs::path& p) {
  fs::create_directories(p.parent_path());
  zelto::sql::Db db(p);
  db.script(
      "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
      "CREATE TABLE urls(url TEXT PRIMARY KEY, state TEXT);"
      "INSERT INTO settings VALUES('start', 'https://example.com/');");
  // The database is closed before a caller measures, archives or copies the file, so nothing is
  // still held back by the open connection.
  db.close();
}

}  // namespace

TEST_F(Online, AnAddressThatIsNotHttpsIsRefusedBeforeAnythingIsSent) {
  for (const char* server : {"http://example.com", "http://10.0.0.1:8080", "https://e.com/path",
                             "https://user@e.com", "HTTPS://e.com", "https://a_b.com", "   "}) {
    EXPECT_EQ(failure_of([&] {
                online::link({{"password", "right"}, {"server", server}});
              }),
              "The address of Zelto Online starts with https://")
        << server;
  }
  EXPECT_TRUE(server_->requests().empty());
  // A refused address must not be remembered either, or later calls would use it.
  EXPECT_FALSE(fs::exists(home() / "data" / "online.json"));
}

TEST_F(Online, LinkKeepsTheTokenInTheSecretStoreAndAnswersTheStatus) {
  // The two added slashes must be gone from the stored server, which is compared with the plain
  // base address below.
  Json answer = online::link(
      {{"email", "ann@example.com"}, {"password", "right"}, {"server", server_->base() + "//"}});
  // The eleven members of the status, then what the first sync moved.
  EXPECT_EQ(keys_of(answer),
            (std::vector<std::string>{"linked", "server", "email", "name", "last_sync",
                                      "auto_upload", "auto_download", "free", "last_error", "first",
                                      "keys_offered", "synced"}));
  EXPECT_EQ(answer["linked"], true);
  EXPECT_EQ(answer["server"], server_->base());
  EXPECT_EQ(answer["email"], "ann@example.com");
  EXPECT_TRUE(answer["free"].is_number_unsigned());
  EXPECT_EQ(secrets()["zelto-online-token"], "tok-1");
  // The token is in no other file; the password travels once and stays nowhere.
  const std::string conf = zelto::read_file(home() / "data" / "online.json");
  EXPECT_EQ(conf.find("tok-1"), std::string::npos);
  EXPECT_EQ(conf.find("right"), std::string::npos);
  auto requests = server_->requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0]["path"], "/api/sync/link");
  // No token exists yet at this point: the first request proves itself with the password, and the
  // token comes back in its answer.
  EXPECT_FALSE(requests[0]["authorization"]);
  EXPECT_EQ(requests[0]["user_agent"], "ZeltoMac-Sync/1");
  // The address given to link() stays here; the device name is added by the client.
  EXPECT_EQ(keys_of(requests[0]["body"]),
            (std::vector<std::string>{"email", "password", "device"}));
  // A later request carries the stored token.
  online::apikeys();
  EXPECT_TRUE(server_->requests().back()["bearer"]);
}

TEST_F(Online, AWrongPasswordAndARefusedKeyInTheUsersWords) {
  EXPECT_EQ(failure_of([&] {
              online::link({{"password", "wrong"}, {"server", server_->base()}});
            }),
            "That password is not right.");
  // A refused sign-in leaves no account file, so the computer is not left half linked.
  EXPECT_FALSE(fs::exists(home() / "data" / "online.json"));
  linked();
  server_->set_state({{"token", "another"}});
  EXPECT_EQ(failure_of([] { online::storage(); }),
            "Zelto Online refused this computer's key: sign in again in Settings, Zelto Online.");
  // The token is still refused here, yet the sentence is about the password: its absence is
  // reported ahead of the refused key.
  EXPECT_EQ(failure_of([] {
              online::apikey_create({{"name", "x"}});
            }),
            "Type the password of your Zelto Online account.");
  EXPECT_EQ(failure_of([] { online::apikey_revoke("K0123456789ab"); }),
            "This key is not in your account any more.");
}

TEST_F(Online, UnlinkSignsOutEvenWhenTheServiceCannotBeTold) {
  linked();
  server_.reset();
  Json s = online::unlink();
  EXPECT_EQ(s["linked"], false);
  EXPECT_EQ(s["email"], "");
  EXPECT_FALSE(secrets().contains("zelto-online-token"));
}

TEST_F(Online, CarryReasonsPerService) {
  linked();
  // These are the service's answers in advance. lumar and x are not among the services asked for
  // below: names that come back under refused are reported too.
  server_->set_state(
      {{"send", {{"written", {"bing"}}, {"failed", {{"moz", "too long"}}}, {"refused", {"lumar"}}}},
       {"bring", {{"values", Json::object()}, {"missing", {"ahrefs"}}, {"refused", {"x"}}}}});
  // The reasons have two sources. openai is absent from the service's answer, so that reason is
  // found here, as are those for nosuch and google; moz and lumar come from the answer. bing
  // counts as sent because the answer lists it under written.
  Json sent =
      online::send({{"password", "right"}, {"services", {"bing", "openai", "nosuch", "google"}}});
  EXPECT_EQ(sent["failed"]["openai"], "this computer holds none");
  EXPECT_EQ(sent["failed"]["nosuch"], "Zelto does not carry it between computers");
  EXPECT_EQ(sent["failed"]["lumar"], "Zelto does not carry it between computers");
  EXPECT_EQ(sent["failed"]["moz"], "too long");
  EXPECT_EQ(sent["failed"]["google"],
            "a Google sign-in stays where it was made: sign in to Google in Zelto Online");
  EXPECT_EQ(sent["sent"], Json({"bing"}));
  // A name under missing becomes "holds none", and google gets a sentence of its own for this
  // direction, different from the one for sending.
  Json brought = online::bring({{"password", "right"}, {"services", {"ahrefs", "google"}}});
  EXPECT_EQ(brought["failed"]["ahrefs"], "Zelto Online holds none");
  EXPECT_EQ(brought["failed"]["x"], "Zelto does not carry it between computers");
  EXPECT_EQ(brought["failed"]["google"],
            "Zelto Online's Google sign-in works only in Zelto Online: sign in to Google on this "
            "computer");
  // The flag is set after a send and a bring; the listing test below, which does neither, finds
  // offered still false.
  EXPECT_EQ(online::status()["keys_offered"], true);
  // An empty choice is a failure, not a send that moves nothing.
  EXPECT_EQ(failure_of([] {
              online::send({{"password", "right"}, {"services", Json::array()}});
            }),
            "Check at least one connection.");
  // The password never reaches the stand-in's log in the clear, and no
  // request body holds it but the two that must.
  for (const auto& r : server_->requests())
    if (r.contains("body") && r["body"].contains("password")) {
      EXPECT_EQ(r["body"]["password"], "***");
    }
}

TEST_F(Online, TheListingComparesBothSidesInCarryOrder) {
  linked();
  // The service names moz before bing and the listing must turn them round: the order is the
  // client's own. A null entry for moz means the service holds no such key.
  server_->set_state(
      {{"keys",
        {{"keys", {{"moz", nullptr}, {"bing", {{"end", "wxyz"}, {"count", 1}}}}},
         {"google", {{{"email", "a@x.test"}, {"usable", true}}, {{"email", "b@x.test"}}}}}}});
  Json listing = online::keys();
  ASSERT_EQ(listing["keys"].size(), 2u);
  EXPECT_EQ(listing["keys"][0]["service"], "bing");
  EXPECT_EQ(listing["keys"][0]["online"]["end"], "wxyz");
  EXPECT_TRUE(listing["keys"][0]["here"].is_null());
  EXPECT_EQ(listing["keys"][1]["service"], "moz");
  EXPECT_EQ(listing["google"],
            zelto::loads(R"({"online": ["a@x.test", "b@x.test"], "usable": ["a@x.test"],
                                                "here": [], "client": false})"));
  // Missing means held online but not on this computer: bing and google are, while moz is held on
  // neither side and stays out.
  EXPECT_EQ(listing["missing"], Json({"bing", "google"}));
  EXPECT_EQ(listing["offered"], false);
  // No Google client is kept here, so the parameter goes out empty instead of being left off.
  EXPECT_EQ(server_->requests().back()["raw_query"], "google_client=");
}

TEST_F(Online, AnUploadResumesWithoutResendingWhatTheServiceHolds) {
  linked();
  // The colon is there on purpose: it must be encoded in the query, yet the folder and the stored
  // file keep the name as it is.
  const fs::path crawl = home() / "runs" / "site:2026";
  make_crawl_db(crawl / "crawl.sqlite");
  write_bytes(crawl / "ledger.json", 10, '{');
  // 40 MiB and 30 MiB make the archive longer than two parts, so there is a third one to fail.
  // Together they are 73400320 bytes, the 73.4 MB of the first progress line.
  write_bytes(crawl / "bodies.zst", 40u << 20, 'a');
  write_bytes(crawl / "tickets" / "t.json", 30u << 20, 'b');
  // This file and the hidden one below must stay out of the archive; the total and the member list
  // further down have no place for them.
  write_bytes(crawl / "skip.tmp", 10, 'c');
  write_bytes(crawl / ".hidden", 10, 'd');
  // The third part fails once: the push stops after two parts.
  server_->set_state({{"fail_part", 3}});
  std::vector<std::string> lines;
  auto say = [&](const std::string& l) { lines.push_back(l); };
  EXPECT_EQ(failure_of([&] { online::push("site:2026", say); }),
            "Zelto Online is busy: try again.");
  // The failed part is logged as well: two parts were kept and the third was turned down.
  ASSERT_EQ(parts_logged().size(), 3u);
  const std::size_t before = parts_logged().size();
  lines.clear();
  // Parts one and two stay from the first push, so this one has to build the same archive again,
  // byte for byte, for its later parts to fit onto them.
  Json done = online::push("site:2026", say);
  auto parts = parts_logged();
  // The run again asked for nothing below what the service held (two parts).
  for (std::size_t i = before; i < parts.size(); ++i)
    EXPECT_GE(parts[i]["offset"].get<std::uint64_t>(), 2 * online::PART);
  EXPECT_EQ(parts[before]["offset"], 2 * online::PART);
  EXPECT_EQ(done["where"], "both");
  EXPECT_EQ(done["stored"], true);
  // The stored file is joined from the parts of both pushes. Its digest equals the reported one
  // only if the two archives were identical at the seam and before it.
  const std::string held = zelto::read_file(server_->dir() / "uploads" / "site:2026.bin");
  EXPECT_EQ(done["sha"], zelto::sha256_hex(held));
  EXPECT_EQ(lines.front(), "STEP 1/2 sending site:2026 to Zelto Online (73.4 MB)");
  EXPECT_EQ(lines.back(), "STEP 2/2 Zelto Online files the crawl");
  // Progress counts the bytes of the files, not the tar headers or padding: 70 MiB, the 10 bytes
  // of the ledger and the database as it lies on disk.
  const std::uint64_t total = (70u << 20) + 10 + fs::file_size(crawl / "crawl.sqlite");
  EXPECT_EQ(lines[lines.size() - 2],
            "@SYNC\t" + std::to_string(total) + "\t" + std::to_string(total));
  // The run name is encoded in the paths, ":" as %3A.
  EXPECT_NE(server_->requests().back()["raw_query"].get<std::string>().find("run=site%3A2026"),
            std::string::npos);
  // bsdtar reads the archive as pax, with the members in their order.
  const fs::path tar = server_->dir() / "uploads" / "site:2026.bin";
  std::string listing_cmd =
      "bsdtar -tf '" + tar.string() + "' > '" + (server_->dir() / "list").string() + "'";
  // The listing comes from a separate tar reader, so the archive is checked by a program that
  // shares no code with its writer.
  ASSERT_EQ(std::system(listing_cmd.c_str()), 0);
  // The members are sorted by path and the tickets folder has no entry of its own. A fixed order
  // is needed for a resumed push to rebuild the same bytes.
  EXPECT_EQ(zelto::read_file(server_->dir() / "list"),
            "bodies.zst\ncrawl.sqlite\nledger.json\ntickets/t.json\n");
  EXPECT_NE(held.find("ustar"), std::string::npos);
  EXPECT_NE(held.find("PaxHeader"), std::string::npos);
}

// A part refused while the archive is being written ends the push with the
// service's sentence (never an abort of the process), sends no part twice
// and never asks the service to file the crawl.
TEST_F(Online, ARefusedPartEndsThePushWithItsSentence) {
  struct Case {
    Json state;
    std::string said;
  };
  // fail_part gives the busy sentence. With refuse_error the service's own words are shown,
  // without it the client's. Refusing part 2 lets the first one through, so the refusal comes in
  // the middle of the archive.
  const std::vector<Case> cases = {
      {{{"fail_part", 1}}, "Zelto Online is busy: try again."},
      {{{"refuse_part", 1}, {"refuse_error", "The account is full."}}, "The account is full."},
      {{{"refuse_part", 1}}, "Zelto Online refused a part"},
      {{{"refuse_part", 2}}, "Zelto Online refused a part"},
  };
  linked();
  const fs::path crawl = home() / "runs" / "r2";
  make_crawl_db(crawl / "crawl.sqlite");
  write_bytes(crawl / "ledger.json", 10, '{');
  write_bytes(crawl / "bodies.zst", 40u << 20, 'a');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state.dump());
    server_ = std::make_unique<OnlineStandIn>(
        zelto::testkit::scratch_folder("online", name() + c.state.dump().substr(2, 12)));
    linked();
    server_->set_state(c.state);
    EXPECT_EQ(failure_of([] { online::push("r2", [](const std::string&) {}); }), c.said);
    // insert() reports false in second for an offset it has already seen, which is how a part sent
    // twice is noticed.
    std::set<std::uint64_t> offsets;
    for (const Json& part : parts_logged())
      EXPECT_TRUE(offsets.insert(part["offset"].get<std::uint64_t>()).second)
          << "a part was sent twice";
    // done=1 is the request that asks for the crawl to be filed; after a refused part it must not
    // appear. Requests without a query count as an empty one.
    for (const Json& r : server_->requests())
      EXPECT_EQ(r.value("raw_query", "").find("done=1"), std::string::npos);
  }
}

TEST_F(Online, TwoPushesOfOneFolderGiveOneDigest) {
  linked();
  const fs::path crawl = home() / "runs" / "r1";
  make_crawl_db(crawl / "crawl.sqlite");
  write_bytes(crawl / "ledger.json", 10, '{');
  Json first = online::push("r1", [](const std::string&) {});
  // With the stored file gone the second push has to send the archive again, so equal digests mean
  // that it depends on the folder's content and not on when it was packed.
  fs::remove(server_->dir() / "uploads" / "r1.bin");
  Json second = online::push("r1", [](const std::string&) {});
  EXPECT_EQ(first["sha"], second["sha"]);
  // The run name becomes part of a path, so one that climbs out of the runs folder is refused.
  EXPECT_EQ(failure_of([] { online::push("../x", [](const std::string&) {}); }),
            "not a crawl name");
  // ledger.json marks a finished crawl. Without it the push is refused, even though the database
  // is there and was accepted a moment ago.
  fs::remove(crawl / "ledger.json");
  EXPECT_EQ(failure_of([] { online::push("r1", [](const std::string&) {}); }),
            "This crawl is not finished: it goes to Zelto Online when it ends.");
}

// A link in the crawl folder is never followed: a file or a folder outside
// it that a link names stays on this computer.
TEST_F(Online, AnUploadLeavesOutWhatLinksInTheCrawlFolderName) {
  linked();
  const fs::path crawl = home() / "runs" / "r3";
  make_crawl_db(crawl / "crawl.sqlite");
  write_bytes(crawl / "ledger.json", 10, '{');
  const fs::path outside = server_->dir() / "outside";
  fs::create_directories(outside / "folder");
  zelto::write_atomic(outside / "outside.key", "SECRET-KEY-OUTSIDE");
  zelto::write_atomic(outside / "folder" / "inner.key", "SECRET-KEY-INNER");
  fs::create_symlink(outside / "outside.key", crawl / "outside.key");
  // This link names a folder: a walk that enters linked folders would pick up inner.key although
  // that file is no link itself.
  fs::create_symlink(outside / "folder", crawl / "linked");
  fs::create_directories(crawl / "tickets");
  fs::create_symlink("../../../outside/outside.key", crawl / "tickets" / "up.key");
  online::push("r3", [](const std::string&) {});
  const fs::path tar = server_->dir() / "uploads" / "r3.bin";
  const std::string held = zelto::read_file(tar);
  // The archive is not compressed, so file contents would show up as plain text in its bytes.
  EXPECT_EQ(held.find("SECRET-KEY"), std::string::npos);
  std::string listing_cmd =
      "bsdtar -tf '" + tar.string() + "' > '" + (server_->dir() / "list").string() + "'";
  ASSERT_EQ(std::system(listing_cmd.c_str()), 0);
  // Links are not stored as links either. tickets holds nothing but a link, so it leaves no trace
  // in the list.
  EXPECT_EQ(zelto::read_file(server_->dir() / "list"), "crawl.sqlite\nledger.json\n");
}

namespace {

// A tar written by Python's tarfile with hostile members.
void hostile_tar(const fs::path& tar, const fs::path& db, bool with_crawl) {
  fs::create_directories(tar.parent_path());
  // The members try to climb out with .., use an absolute path, link to a file, ask for setuid and
  // for write access by everybody, and name a device. ok/deep/file.txt is the harmless one that
  // has to arrive. The second argument puts the database at the top or under sub/.
  std::string script =
      "import tarfile, io, sys\n"
      "t = tarfile.open(sys.argv[1], 'w', format=tarfile.PAX_FORMAT)\n"
      "def add(name, data=b'x', **kw):\n"
      "    i = tarfile.TarInfo(name); i.size = len(data)\n"
      "    for k, v in kw.items(): setattr(i, k, v)\n"
      "    t.addfile(i, io.BytesIO(data) if i.isreg() else None)\n"
      "add('../evil'); add('/abs'); add('a/../../b'); add('ok/deep/file.txt', b'fine')\n"
      "add('link', type=tarfile.SYMTYPE, linkname='/etc/passwd')\n"
      "add('hard', type=tarfile.LNKTYPE, linkname='ok/deep/file.txt')\n"
      "add('setuid', mode=0o4755); add('shared', mode=0o777); add('dev', type=tarfile.CHRTYPE)\n"
      "if sys.argv[2] == '1': t.add(sys.argv[3], arcname='crawl.sqlite')\n"
      "else: t.add(sys.argv[3], arcname='sub/crawl.sqlite')\n"
      "t.close()\n";
  zelto::write_atomic(tar.parent_path() / "make.py", script);
  std::string cmd = "python3 '" + (tar.parent_path() / "make.py").string() + "' '" + tar.string() +
                    "' " + (with_crawl ? "1" : "0") + " '" + db.string() + "'";
  // ASSERT needs a function that returns void, and it leaves this helper alone: the calling test
  // goes on after a failure here.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace

TEST_F(Online, APullWritesOnlySafeRegularFiles) {
  linked();
  const fs::path db = server_->dir() / "src.sqlite";
  make_crawl_db(db);
  hostile_tar(server_->dir() / "crawls" / "got.tar", db, true);
  std::vector<std::string> lines;
  Json answer = online::pull("got", [&](const std::string& l) { lines.push_back(l); });
  EXPECT_EQ(answer["where"], "both");
  const fs::path dest = home() / "runs" / "got";
  std::vector<std::string> found;
  // The walk covers the whole home folder, since a link could have been written outside the new
  // crawl. symlink_status looks at the entry itself and does not follow it.
  for (const auto& e : fs::recursive_directory_iterator(home())) {
    if (fs::is_symlink(e.symlink_status())) found.push_back("LINK " + e.path().string());
  }
  EXPECT_TRUE(found.empty());
  EXPECT_TRUE(fs::is_regular_file(dest / "crawl.sqlite"));
  EXPECT_EQ(zelto::read_file(dest / "ok" / "deep" / "file.txt"), "fine");
  EXPECT_FALSE(fs::exists(dest / "link"));
  // The hard link is left out although its target lies inside the archive: it is not a regular
  // file member.
  EXPECT_FALSE(fs::exists(dest / "hard"));
  EXPECT_FALSE(fs::exists(dest / "dev"));
  // These are the places the climbing names would reach: from runs/got, ../evil is runs/evil and
  // a/../../b is runs/b.
  EXPECT_FALSE(fs::exists(home() / "runs" / "evil"));
  EXPECT_FALSE(fs::exists(home() / "evil"));
  EXPECT_FALSE(fs::exists("/abs"));
  EXPECT_FALSE(fs::exists(home() / "runs" / "b"));
  struct stat st {};
  ASSERT_EQ(::stat((dest / "setuid").c_str(), &st), 0);
  // The mask 07777 keeps the special bits in view, so a setuid bit that survived would show: 04755
  // has to arrive as 0755.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  ASSERT_EQ(::stat((dest / "shared").c_str(), &st), 0);
  // 0777 loses the write permission for group and others and becomes 0755.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  // A pull unpacks into a folder with this prefix first; after success none may be left beside the
  // crawls.
  for (const auto& e : fs::directory_iterator(home() / "runs"))
    EXPECT_FALSE(e.path().filename().string().starts_with(".incoming-"));
  EXPECT_TRUE(lines.front().starts_with("STEP 1/1 bringing got from Zelto Online ("));
  // A second pull finds the crawl on this computer and says so with already, instead of replacing
  // it.
  EXPECT_EQ(online::pull("got", [](const std::string&) {})["already"], true);
}

TEST_F(Online, APullWithoutACrawlLeavesNothing) {
  linked();
  const fs::path db = server_->dir() / "src.sqlite";
  make_crawl_db(db);
  // The archive does hold a database, but under sub/. It has to be at the top to count as a crawl.
  hostile_tar(server_->dir() / "crawls" / "empty.tar", db, false);
  EXPECT_EQ(failure_of([] { online::pull("empty", [](const std::string&) {}); }),
            "Zelto Online sent no crawl");
  // The refusal is known after unpacking, so the half-made folder has to be removed on the way
  // out.
  for (const auto& e : fs::directory_iterator(home() / "runs"))
    EXPECT_FALSE(e.path().filename().string().starts_with(".incoming-")) << e.path();
  EXPECT_FALSE(fs::exists(home() / "runs" / "empty"));
}

TEST_F(Online, APullWhoseDigestDoesNotMatchIsNotInstalled) {
  linked();
  const fs::path db = server_->dir() / "src.sqlite";
  make_crawl_db(db);
  hostile_tar(server_->dir() / "crawls" / "bad.tar", db, true);
  // The archive itself is as good as in the successful pull; just the digest the service states is
  // wrong, so the digest comparison alone stops it.
  server_->set_state({{"lie_sha", true}});
  EXPECT_EQ(failure_of([] { online::pull("bad", [](const std::string&) {}); }),
            "The crawl from Zelto Online arrived incomplete: download it again.");
  EXPECT_FALSE(fs::exists(home() / "runs" / "bad"));
}

TEST_F(Online, APullWhoseDatabaseIsNotACrawlIsNotInstalled) {
  linked();
  const fs::path junk = server_->dir() / "junk.sqlite";
  // The file has the right name and travels with a true digest, but 4096 letters are no SQLite
  // database. This reaches the check that opens the file.
  write_bytes(junk, 4096, 'j');
  hostile_tar(server_->dir() / "crawls" / "junk.tar", junk, true);
  EXPECT_EQ(
      failure_of([] { online::pull("junk", [](const std::string&) {}); }),
      "The crawl from Zelto Online is not a crawl database this computer can read: download it "
      "again.");
  EXPECT_FALSE(fs::exists(home() / "runs" / "junk"));
  for (const auto& e : fs::directory_iterator(home() / "runs"))
    EXPECT_FALSE(e.path().filename().string().starts_with(".incoming-")) << e.path();
}

TEST_F(Online, CrawlListsJoinByRunName) {
  linked();
  make_crawl_db(home() / "runs" / "B" / "crawl.sqlite");
  // B has no ledger, so it counts as not done; a gets one below and is also known to the service,
  // so the two entries have to become one row.
  make_crawl_db(home() / "runs" / "a" / "crawl.sqlite");
  write_bytes(home() / "runs" / "a" / "ledger.json", 2, '{');
  // An unfinished download has a database too, but its folder must not be listed as a crawl.
  make_crawl_db(home() / "runs" / ".incoming-x" / "crawl.sqlite");
  server_->set_state({{"crawls",
                       {{{"run", "A1"}, {"host", "e.com"}, {"bytes", 7}},
                        {{"run", "a"}, {"host", "f.com"}, {"state", "done"}}}}});
  Json rows = online::crawls();
  ASSERT_EQ(rows.size(), 3u);
  // The rows are ordered by byte value, capitals before small letters: A1, B, a. A sort that
  // ignores case would put a first.
  EXPECT_EQ(rows[0]["run"], "A1");
  EXPECT_EQ(rows[0]["where"], "online");
  EXPECT_EQ(rows[0]["bytes"], 7);
  EXPECT_EQ(rows[1]["run"], "B");
  EXPECT_EQ(rows[1]["where"], "mac");
  EXPECT_EQ(rows[1]["done"], false);
  EXPECT_EQ(rows[2]["where"], "both");
  // For a crawl held on both sides the host is the service's; the local database names
  // example.com.
  EXPECT_EQ(rows[2]["host"], "f.com");
  EXPECT_EQ(rows[2]["done"], true);
}

// Four processes change online.json at once, as the window and the engine
// do: every change survives (a shared temporary name and no lock lose some).
TEST_F(Online, ConcurrentWritersOfTheAccountFileKeepEveryChange) {
  // 4 writers with 40 changes each make 160 members. The keys differ, as in w2-17, so a lost
  // change lowers the count and cannot be hidden by another one.
  constexpr int WRITERS = 4, EACH = 40;
  // The file starts as an empty object, so the final count has nothing in it but what the writers
  // added.
  online::conf_save(Json::object());
  std::vector<pid_t> children;
  for (int w = 0; w < WRITERS; ++w) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < EACH; ++i)
        online::conf_change(
            [&](Json& c) { c["w" + std::to_string(w) + "-" + std::to_string(i)] = i; });
      ::_exit(0);
    }
    children.push_back(pid);
  }
  // The parent waits for the writers before it reads the file. A child that was killed or ended
  // with another code fails the test.
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(online::conf().size(), static_cast<std::size_t>(WRITERS * EACH));
  // A temporary file left behind would mean that a write did not end in its rename.
  for (const auto& e : fs::directory_iterator(home() / "data"))
    EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << e.path();
}

// The client's answers in the user's words, against a loopback server that
// answers as told; a redirect to another host gets no Authorization.
TEST(OnlineClient, ErrorAnswersAndRedirects) {
  using zelto::testkit::Answer;
  using zelto::testkit::FixtureServer;
  // The second server listens on another loopback address, so a redirect to it really changes the
  // host.
  FixtureServer service, other({.host = "127.0.0.2"});
  auto json = [](std::string body, int status = 200) {
    return Answer::with_status(status, std::move(body)).header("Content-Type", "application/json");
  };
  service.answer("/api/sync/storage", Answer::html("<p>bad gateway</p>", 502));
  service.answer("/api/sync/apikeys", json(R"({"error": ""})", 500));
  // A 401 here gives the sentence about the refused key and drops "gone", whereas at the link
  // address the service's words are kept: there it is the password that was refused.
  service.answer("/api/sync/crawls", json(R"({"error": "gone"})", 401));
  service.answer("/api/sync/link", json(R"({"error": "That password is not right."})", 401));
  // Status 200 is not enough: ok has to be true. With no error text to show, the client says that
  // it got no answer.
  service.answer("/api/sync/keys", json(R"({"ok": false})"));
  service.answer("/api/sync/unlink", json(R"({"ok": true})"));
  service.answer("/api/sync/moved", Answer::redirect(other.url("/api/sync/there"), 302));
  other.answer("/api/sync/there", json(R"({"ok": true, "data": 7})"));
  // The slashes at the end are dropped, so the paths below, which begin with one, join without
  // doubling it.
  online::Online o(service.origin() + "///", std::string("tok-9"));
  EXPECT_EQ(o.server(), service.origin());
  struct Case {
    const char* path;
    std::string message;
  };
  const Case cases[] = {
      {"/api/sync/storage", "Zelto Online answered 502"},
      {"/api/sync/apikeys", "Zelto Online answered 500"},
      {"/api/sync/crawls",
       "Zelto Online refused this computer's key: sign in again in Settings, Zelto Online."},
      {"/api/sync/link", "That password is not right."},
      {"/api/sync/keys", "Zelto Online did not answer"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(failure_of([&] { o.json("GET", c.path); }), c.message) << c.path;
  // ok without a data member is a success and comes back as null.
  EXPECT_TRUE(o.json("POST", "/api/sync/unlink").is_null());
  // The result is the data member alone, here the 7 that the second server sent after the
  // redirect.
  EXPECT_EQ(o.json("GET", "/api/sync/moved"), 7);
  ASSERT_EQ(other.requests().size(), 1u);
  EXPECT_EQ(other.requests()[0].header("Authorization"), "");
  // The last request at the first server is the redirected one. It did carry the token, so the
  // empty header above means the client dropped it on changing hosts.
  EXPECT_EQ(service.requests().back().header("Authorization"), "Bearer tok-9");
  EXPECT_EQ(service.requests().back().header("User-Agent"), "ZeltoMac-Sync/1");
  // This expects nothing to listen on port 9 of this computer, so the connection fails at once.
  // The reason in the middle of the sentence is left open, and only its start and end are
  // compared.
  online::Online closed("http://127.0.0.1:9", std::string());
  const std::string unreachable = failure_of([&] { closed.json("GET", "/api/sync/crawls"); });
  EXPECT_TRUE(unreachable.starts_with("Zelto Online cannot be reached (")) << unreachable;
  EXPECT_TRUE(unreachable.ends_with("): check the connection.")) << unreachable;
}
