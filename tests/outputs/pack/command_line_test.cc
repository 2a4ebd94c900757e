// The pack command line over the demo crawl: the demo site served on
// loopback, crawled and audited once by the engine host, then packed by
// `bridge -m zelto_pack` as a terminal user would run it. python3 with
// python3-cryptography opens what the command sealed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "core/files.h"
#include "core/json.h"
#include "core/site.h"
#include "fixture_server.h"
#include "outputs/pack/pack.h"
#include "run_folder.h"
#include "scratch_folder.h"
#include "share_standin_process.h"

namespace zelto::pack {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = ZELTO_SOURCE_DIR;
const fs::path kEngine = ZELTO_ENGINE_DIR;

// Makes one shell word of a text. Inside single quotes just the quote itself needs care: it closes
// the word, adds an escaped quote and opens it again, so it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// The status is the exit code, or -1 when the shell did not end by exiting. Both streams are kept
// apart because the tests parse standard output as JSON.
struct Ran {
  int status = -1;
  std::string out, err;
};

// Runs the engine host with the test's folders; stdin_text feeds standard input.
Ran host(const std::string& args, const fs::path& home, const std::string& stdin_text = "") {
  fs::path err = home / ("stderr-" + std::to_string(::getpid()));
  fs::path in = home / "stdin.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the command reads it. With no text given the file is empty, so a command cannot
  // wait on the terminal.
  std::ofstream(in) << stdin_text;
  // A failing demo page is asked again after a hundredth of the usual wait.
  std::string cmd =
      "env -u ZELTO_MIRROR_TOKEN ZELTO_BACKOFF_PERCENT=1 ZELTO_HOME=" + quote(kEngine.string()) +
      " ZELTO_DATA=" + quote((home / "data").string()) +
      " ZELTO_RUNS=" + quote((home / "runs").string()) + " " +
      quote((kEngine / "app" / "bridge").string()) + " " + args + " <" + quote(in.string()) +
      " 2>" + quote(err.string());
  Ran r;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // pclose waits for the command and returns a wait status, not the exit code: WEXITSTATUS takes
  // the code out. The error file is read after this, when the command has finished writing it.
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  try_read_file(err, r.err);
  return r;
}

// Returns what the script prints. A failed assert in the script makes Python exit with a status
// other than zero, which fails the test here and shows the script.
std::string python(const std::string& script) {
  FILE* p = popen(("/usr/bin/python3 -c " + quote(script)).c_str(), "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << script;
  return out;
}

// Holds the crawl that the tests share, as crawling the site for each of them would repeat the
// slowest step. Tests must leave the run's database as it is and write into output folders of
// their own, or remove what they put beside the run.
class DemoPack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ =
        new fs::path(fs::temp_directory_path() / ("zelto-pack-demo-" + std::to_string(::getpid())));
    fs::remove_all(*home_);
    fs::create_directories(*home_ / "runs");
    fs::create_directories(*home_ / "data");
    server_ = new testkit::FixtureServer();
    server_->serve_folder(kSource / "demo" / "site");
    Ran r = host("crawl " + quote(server_->url("/")) + " --rps 50 --max 0", *home_);
    auto at = r.out.find("@RUN ");
    ASSERT_NE(at, std::string::npos) << r.out << r.err;
    // The run's folder name stands between "@RUN " and the end of its line. For "@RUN abc" at
    // position 0 the newline is at 8, and 8 - 0 - 5 gives the 3 letters of the name.
    run_ = new fs::path(*home_ / "runs" / r.out.substr(at + 5, r.out.find('\n', at) - at - 5));
  }
  static void TearDownTestSuite() {
    delete server_;
    fs::remove_all(*home_);
    delete home_;
    delete run_;
  }
  // Made in SetUpTestSuite and freed in TearDownTestSuite. If the crawl prints no run, run_ stays
  // null, and deleting a null pointer does nothing.
  static fs::path* home_;
  static fs::path* run_;
  static testkit::FixtureServer* server_;
};
fs::path* DemoPack::home_ = nullptr;
fs::path* DemoPack::run_ = nullptr;
testkit::FixtureServer* DemoPack::server_ = nullptr;

TEST_F(DemoPack, PlainRunSealsThePackThatPythonOpens) {
  fs::path out = *home_ / "out-plain";
  Ran r = host("-m zelto_pack " + quote(run_->string()) + " --plain --out " + quote(out.string()),
               *home_);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string gz = read_file(out / "pack.json.gz");
  std::string blob = read_file(out / "blob.bin");
  // Sealing adds 28 bytes: the 12-byte nonce, which the script below cuts off the front, and the
  // 16-byte tag of AES-GCM.
  EXPECT_EQ(blob.size(), gz.size() + 28);
  std::string key = read_file(out / "key.txt");
  // A 32-byte key is 43 characters of base64url without its padding, and the newline makes 44. The
  // script puts the missing "=" back before decoding.
  ASSERT_EQ(key.size(), 44u);
  EXPECT_EQ(key.back(), '\n');
  struct stat st {};
  ASSERT_EQ(::stat((out / "key.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600) << "the key is its owner's alone";

  // python opens the blob with the key text and checks the JSON's form.
  std::string verdict = python(
      "import base64, gzip, json\n"
      "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
      "o = '" +
      out.string() +
      "'\n"
      "k = base64.urlsafe_b64decode(open(o + '/key.txt').read().strip() + '=')\n"
      "b = open(o + '/blob.bin', 'rb').read()\n"
      "plain = AESGCM(k).decrypt(b[:12], b[12:], b'zelto-mirror-1')\n"
      "assert plain == open(o + '/pack.json.gz', 'rb').read(), 'sealed bytes differ'\n"
      "raw = gzip.decompress(plain)\n"
      "raw.decode('ascii')\n"
      "d = json.loads(raw)\n"
      "assert raw == json.dumps(d, separators=(',', ':')).encode(), 'not compact'\n"
      "print(' '.join(d.keys()))\n");
  // Compares the start of the key list, so the order of the first eight keys is fixed while later
  // keys may change. The blank after "pages" keeps a longer word from matching.
  EXPECT_EQ(verdict.rfind("format crawl_id site mode fetched_on packed_on ledger pages ", 0), 0u)
      << verdict;

  Json summary = Json::parse(r.out);
  std::vector<std::string> keys;
  for (const auto& [k, v] : summary.items()) keys.push_back(k);
  // The order counts as well as the names: the parsed object is walked in the order in which the
  // keys were printed.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"crawl_id", "pages", "findings", "tickets", "json_bytes",
                                      "gzip_bytes", "blob_bytes", "pack_seconds", "blob_id"}));
  EXPECT_EQ(summary["crawl_id"], run_->filename().string());
  EXPECT_EQ(summary["gzip_bytes"], gz.size());
  EXPECT_EQ(summary["blob_bytes"], blob.size());
  // Packs the same run in this process to get numbers to compare with, so the summary is checked
  // without fixing the demo site's exact counts.
  Json record = pack(*run_).record;
  EXPECT_GT(summary["pages"].get<int>(), 50) << "the demo site has over a hundred files";
  EXPECT_EQ(summary["pages"], record["pages"].size());
  // A record may have no findings entry, and the summary must then say 0.
  EXPECT_EQ(summary["findings"], record.contains("findings") ? record["findings"].size() : 0u);
  EXPECT_EQ(r.out.substr(0, 15), "{\n \"crawl_id\": ") << "indented by one blank";

  // Packing again without --plain removes the readable copy.
  Ran again =
      host("-m zelto_pack " + quote(run_->string()) + " --out " + quote(out.string()), *home_);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_FALSE(fs::exists(out / "pack.json.gz"));
  EXPECT_NE(read_file(out / "key.txt"), key) << "a new key for every seal";
}

TEST_F(DemoPack, DefaultFolderAndAnAccountIdKeptPerDataFolder) {
  Ran a = host("-m zelto_pack " + quote(run_->string()), *home_);
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_TRUE(fs::exists(*run_ / "mirror" / "blob.bin"));
  EXPECT_TRUE(fs::exists(*run_ / "mirror" / "key.txt"));
  Ran b = host("-m zelto_pack " + quote(run_->string()), *home_);
  std::string id = Json::parse(a.out)["blob_id"];
  // Both commands get the same ZELTO_DATA, where the account is kept, and so arrive at the same id
  // without being given one.
  EXPECT_EQ(Json::parse(b.out)["blob_id"], id) << "the same data folder, the same account";
  EXPECT_NE(id, blob_id("test", run_->filename().string())) << "no shared default account";
  Ran c = host("-m zelto_pack " + quote(run_->string()) + " --account acme", *home_);
  // With the account named, the id can be worked out here from the account and the run's folder
  // name, and the command must agree.
  EXPECT_EQ(Json::parse(c.out)["blob_id"], blob_id("acme", run_->filename().string()));
}

TEST_F(DemoPack, TwoRunsMakeASiteBundleWithLabels) {
  fs::path second = run_->parent_path() / "second-crawl";
  fs::remove_all(second);
  fs::create_directories(second);
  // Just the database is copied, so the second run has the same pages as the first under another
  // folder name.
  fs::copy_file(*run_ / "crawl.sqlite", second / "crawl.sqlite");
  fs::path out = *home_ / "out-bundle";
  // The second path ends with a slash, yet its crawl_id must still be "second-crawl". Three labels
  // are given for two runs, and the third must not add a crawl.
  Ran r = host("-m zelto_pack " + quote(run_->string()) + " " + quote(second.string() + "/") +
                   " --labels 'before, after,extra' --plain --out " + quote(out.string()),
               *home_);
  ASSERT_EQ(r.status, 0) << r.err;
  Json summary = Json::parse(r.out);
  // The bundle is named by the site, port and all: "site-127.0.0.1_40737".
  const std::string name = "site-" + site_of(server_->url("/")).key();
  EXPECT_EQ(summary["crawl_id"], name);
  EXPECT_EQ(summary["crawls"], 2);
  Json bundle = Json::parse(testing::gunzipped(read_file(out / "pack.json.gz")));
  std::vector<std::string> keys;
  for (const auto& [k, v] : bundle.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"format", "bundle", "site", "crawl_id", "packed_on",
                                            "crawls"}));
  EXPECT_EQ(bundle["crawls"][0]["label"], "before");
  EXPECT_EQ(bundle["crawls"][1]["label"], " after") << "blanks after a comma stay";
  EXPECT_EQ(bundle["crawls"][1]["crawl_id"], "second-crawl");
  EXPECT_EQ(bundle["crawls"][1].items().begin().key(), "format");
  // Stepping back from the end reaches the last key, which shows that the label is added after the
  // crawl's own entries.
  EXPECT_EQ((--bundle["crawls"][1].end()).key(), "label") << "label comes last";
  // Both runs hold the same database, so the bundle's page count is twice that of the first crawl.
  EXPECT_EQ(summary["pages"].get<int>(), 2 * static_cast<int>(bundle["crawls"][0]["pages"].size()));

  // Without --labels the folder names label the runs, and the default
  // folder is the bundle's name beside the runs.
  Ran d =
      host("-m zelto_pack " + quote(run_->string()) + " " + quote(second.string() + "/"), *home_);
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_TRUE(fs::exists(run_->parent_path() / name / "mirror" / "blob.bin"));
  // The copy and the bundle's folder lie beside the shared run and are removed so that later tests
  // find the runs folder as it was.
  fs::remove_all(second);
  fs::remove_all(run_->parent_path() / name);
}

TEST_F(DemoPack, TokensNeverTravelOnTheCommandLineAndAFailedUploadKeepsNoKey) {
  fs::path out = *home_ / "out-upload";
  // A token written into the arguments must be refused with the status of a usage error, before
  // the output folder is made.
  Ran literal = host(
      "-m zelto_pack " + quote(run_->string()) + " --token s3cret --out " + quote(out.string()),
      *home_);
  EXPECT_EQ(literal.status, 2);
  EXPECT_NE(literal.err.find("shows to every user"), std::string::npos) << literal.err;
  EXPECT_FALSE(fs::exists(out)) << "refused before anything was packed";

  // The dash makes the command read the token from standard input, which host fills with its last
  // argument. Nothing is expected to listen on port 9 of loopback, so the upload fails after the
  // pack has been sealed.
  Ran up = host("-m zelto_pack " + quote(run_->string()) +
                    " --upload http://127.0.0.1:9/// --token - --out " + quote(out.string()),
                *home_, "s3cret\n");
  EXPECT_EQ(up.status, 1);
  EXPECT_EQ(up.out, "") << "nothing printed for a failed upload";
  EXPECT_NE(up.err.find("The share service cannot be reached ("), std::string::npos) << up.err;
  EXPECT_EQ(up.err.find("s3cret"), std::string::npos);
  EXPECT_TRUE(fs::exists(out / "blob.bin"));
  // The sealed blob may stay after the failure, but neither the key nor a link is left beside it.
  EXPECT_FALSE(fs::exists(out / "key.txt"));
  EXPECT_FALSE(fs::exists(out / "link.txt"));
}

TEST_F(DemoPack, AnUploadStoresTheLockedCopyAndKeepsItsLinkForItsOwnerOnly) {
  zelto::testkit::ShareStandIn share(zelto::testkit::scratch_folder("pack", "share"));
  fs::path out = *home_ / "out-sent";
  Ran up = host("-m zelto_pack " + quote(run_->string()) + " --upload " + share.base() +
                    "/ --token - --out " + quote(out.string()),
                *home_, "mt-1\n");
  ASSERT_EQ(up.status, 0) << up.err;
  Json summary = Json::parse(up.out);
  const std::string link = summary["link"].get<std::string>();
  const std::string bid = summary["blob_id"].get<std::string>();
  // The link is compared up to its "#": service address, /v/ and blob id. The base was passed with
  // a slash at its end, which must not appear twice in the link.
  EXPECT_EQ(link.substr(0, link.find('#')), share.base() + "/v/" + bid);
  EXPECT_EQ(read_file(out / "link.txt"), link + "\n");
  EXPECT_EQ(fs::status(out / "link.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // The service must hold the very bytes of the local blob.
  EXPECT_EQ(read_file(share.blob(bid)), read_file(out / "blob.bin"));
  auto requests = share.requests();
  // One upload makes two requests in this order: a PUT that carries the token, then a HEAD.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["method"], "PUT");
  EXPECT_TRUE(requests[0]["bearer"]);
  EXPECT_EQ(requests[1]["method"], "HEAD");
  EXPECT_EQ(up.err.find("mt-1"), std::string::npos);
}

// Separates the two kinds of failure by status: 2 when the arguments are wrong, 1 when they are
// right but the run cannot be packed. Asking for help is no failure and prints to standard output.
TEST_F(DemoPack, UsageErrorsEndWithStatusTwoAndPackingErrorsWithOne) {
  EXPECT_EQ(host("-m zelto_pack", *home_).status, 2) << "no run";
  EXPECT_EQ(host("-m zelto_pack " + quote(run_->string()) + " --colour red", *home_).status, 2);
  Ran help = host("-m zelto_pack --help", *home_);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("comma-separated labels, one per run, for a site bundle"),
            std::string::npos);
  fs::path out = *home_ / "out-missing";
  Ran missing = host(
      "-m zelto_pack " + quote((*home_ / "no-such-run").string()) + " --out " + quote(out.string()),
      *home_);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("holds no crawl database"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(out)) << "no output folder for a failed pack";
}

}  // namespace
}  // namespace zelto::pack
