// The share module in this process: which files travel, the plan, the
// writer and reader round trip, the manifest checks, the destination rule
// and the installer's merges.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/files.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "crawl/settings/settings.h"
#include "share/share_files/share_files.h"
#include "share_home.h"

using zelto::Json;
namespace share = zelto::share;

namespace {

// Calls the share functions directly in this process, on crawl folders and archives built on disk.
// The fixture empties the runs, data and out folders before each test, turns a Refusal into its
// text for comparison, and collects the lines that make and install report. A typical test builds
// crawls, writes them with make, removes or changes the local copy, and then uses look or install
// to see what comes back. Archives that make would not produce are built with write_tar. All
// fixture tests share one home folder, so each depends on that emptying.
class Share : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first call sets the folder variables, which has to happen before any share function
    // runs. The tmp folder under home is not emptied here, and data is removed but not created
    // again.
    home();
    fs::remove_all(runs());
    fs::remove_all(data());
    fs::remove_all(home() / "out");
    fs::create_directories(runs());
    fs::create_directories(home() / "out");
  }
  // Only a Refusal is caught. Any other exception passes through and fails the test, and a call
  // that returns normally gives "(no refusal)", so a test can also expect that text.
  static std::string refusal(const std::function<void()>& f) {
    try {
      f();
    } catch (const share::Refusal& e) {
      return e.what();
    }
    return "(no refusal)";
  }
  // The smallest manifest that the reader accepts. Tests change one or two fields of it, so a
  // refusal can be put down to that change.
  static Json manifest_json() {
    return {{"format", "zelto-share"},
            {"version", 1},
            {"crawls", Json::array()},
            {"properties", Json::array()}};
  }
  // Always writes to the same path, so each call replaces the archive of the call before. The name
  // argument lets a test store a good manifest under a wrong member name.
  fs::path tar_with(const Json& m, const std::string& name = "zelto-share.json") {
    const fs::path p = home() / "out" / "t.zelto";
    write_tar(p, {{name, zelto::dumps(m)}});
    return p;
  }
  std::vector<std::string> lines_;
  // Lines pile up over all calls within one test, so lines_[0] belongs to the first call that
  // spoke and lines_.back() to the latest one.
  share::Say say_ = [this](const std::string& l) { lines_.push_back(l); };
};

// Works on the path text alone and keeps the order of the input, so comparing its result also
// checks the order in which files_of returns the files.
std::vector<std::string> relative(const std::vector<fs::path>& files, const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.lexically_relative(root).generic_string());
  return out;
}

}  // namespace

TEST_F(Share, FilesOfLeavesOutSideFilesRecordsHiddenNamesAndOptionallyTheBodies) {
  const fs::path r = runs() / "r";
  for (const char* f : {"crawl.sqlite", "crawl.sqlite-wal", "crawl.sqlite-shm",
                        "crawl.sqlite-journal", "ledger.json", "ledger.json.tmp", "x.sync.tmp",
                        "job.json", ".hidden", "bodies.zst", "bodies.index", "dict.zst", ".cache/c",
                        "tickets/a.md", "tickets/job.json", "sub/bodies.zst"})
    write_text(r / f, "x");
  fs::create_symlink(r / "ledger.json", r / "link.json");
  EXPECT_EQ(relative(share::files_of(r, true), r),
            (std::vector<std::string>{"bodies.index", "bodies.zst", "crawl.sqlite", "dict.zst",
                                      "ledger.json", "sub/bodies.zst", "tickets/a.md"}));
  // Without the bodies, bodies.zst, bodies.index and dict.zst are left out at the top of the crawl
  // only; a file of the same name in a subfolder still goes. By contrast job.json is left out at
  // any depth, as tickets/job.json shows.
  EXPECT_EQ(
      relative(share::files_of(r, false), r),
      (std::vector<std::string>{"crawl.sqlite", "ledger.json", "sub/bodies.zst", "tickets/a.md"}));
  EXPECT_TRUE(share::files_of(runs() / "missing").empty());
}

// A crawl being written is in write-ahead-log mode, its newest rows still in
// the log: the copy holds them, and is a plain database that needs no side
// files to be read.
TEST_F(Share, TheCopyOfACrawlInItsLogIsOnePlainFile) {
  const fs::path src = home() / "out" / "crawl.sqlite";
  const fs::path copy = home() / "out" / "copy.sqlite";
  // This connection stays open throughout the test. Closing the last connection would move the log
  // into the database and delete it, and there would be nothing left for the copy to pick up.
  zelto::sql::Db live(src);
  // With automatic checkpoints off, the inserted row stays in the log. The size check further down
  // confirms this before the copy is made.
  live.script("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t(x)");
  live.execute("INSERT INTO t VALUES(1)");
  live.commit();
  ASSERT_GT(fs::file_size(src.string() + "-wal"), 0u);
  share::snapshot_db(src, copy);
  unsigned char header[20] = {};
  std::FILE* f = std::fopen(copy.c_str(), "rb");
  ASSERT_TRUE(f);
  ASSERT_EQ(std::fread(header, 1, sizeof header, f), sizeof header);
  std::fclose(f);
  // Bytes 18 and 19 of an SQLite header are the write and read versions: 1 stands for the rollback
  // journal and 2 for write-ahead logging. A copy still marked 2 would need side files when
  // opened.
  EXPECT_EQ(header[18], 1) << "the rollback journal's mark";
  EXPECT_EQ(header[19], 1);
  zelto::sql::Db read(copy, {.read_only = true, .create = false});
  EXPECT_EQ(read.scalar("SELECT count(*) FROM t").as_int(), 1);
  EXPECT_FALSE(fs::exists(copy.string() + "-wal"));
}

TEST_F(Share, CrawlRowsSayWhyACrawlCannotGoIn) {
  make_crawl(runs(), "done", "https://www.Shop.test:8080/", 100);
  make_crawl(runs(), "cut", "https://shop.test/", 200, false);
  // Five names give four rows, because the second "cut" is dropped and the order of asking is
  // kept. "../x" is reported like a crawl that is not here, and no path is built from it that
  // could be shared.
  const Json p = share::plan({"cut", "done", "cut", "gone", "../x"}, {}, "");
  ASSERT_EQ(p["crawls"].size(), 4u);
  EXPECT_EQ(p["crawls"][0]["busy"], "Not Finished");
  EXPECT_EQ(p["crawls"][1]["busy"], "");
  EXPECT_EQ(p["crawls"][1]["host"], "shop.test:8080");
  EXPECT_EQ(p["crawls"][1]["started_at"], 100.0);
  EXPECT_EQ(p["crawls"][2],
            Json({{"run", "gone"}, {"missing", true}, {"busy", "Not on This Computer"}}));
  EXPECT_EQ(p["crawls"][3]["busy"], "Not on This Computer");
  // The totals count only what can go in. The unfinished crawl has a row but adds nothing, so
  // bodies_bytes is one store of 300 and one index of 8.
  EXPECT_EQ(p["bytes"], p["crawls"][1]["bytes"]);
  EXPECT_EQ(p["bodies_bytes"], 300 + 8);
  EXPECT_EQ(p["kind"], "crawl");
}

TEST_F(Share, APropertyPlanGathersItsCrawlsSettingsCompetitorsAndData) {
  make_crawl(runs(), "r1", "https://shop.test/", 1);
  make_crawl(runs(), "r5", "https://www.shop.test/", 5);
  make_crawl(runs(), "r7", "https://shop.test/a", 7);
  make_crawl(runs(), "o1", "https://other.test/", 1);
  write_text(data() / "plans" / "shop.test.json", "12345");
  write_text(data() / "market" / "shop.test" / "latest.json", std::string(20, 'm'));
  write_text(data() / "market" / "shop.test.json", std::string(10, 'm'));
  write_text(runs() / "_projects.json", R"({"competitors": {"shop.test": ["a.test", "b.test"]}})");
  zelto::settings::save(
      data(),
      {{"version", 1},
       {"exclude", Json::array()},
       {"defaults", Json::object()},
       {"properties", {{"shop.test", {{"rps", 2}, {"code", "SH"}, {"color", "#9C90FF"}}}}}});
  // Asks for one crawl by name and for the whole property, with the host written untidily. The
  // crawl asked for by name comes first, the property's others follow, and r5 is not listed twice;
  // o1 belongs to another host and stays out.
  const Json p = share::plan({"r5"}, {"  WWW.Shop.Test "}, "");
  EXPECT_EQ(p["kind"], "property");
  std::vector<std::string> order;
  for (const Json& c : p["crawls"]) order.push_back(c["run"]);
  EXPECT_EQ(order, (std::vector<std::string>{"r5", "r1", "r7"}));
  const Json& prop = p["properties"][0];
  EXPECT_EQ(prop["host"], "shop.test");
  EXPECT_EQ(prop["crawls"], Json({"r1", "r5", "r7"}));
  // Only the code and the colour travel; the rps setting is left behind. Comparing the dumped text
  // checks the order of the keys as well.
  EXPECT_EQ(zelto::dumps(prop["settings"]), R"({"code": "SH", "color": "#9C90FF"})");
  EXPECT_EQ(prop["competitors"], 2);
  // Market data may be a folder, a file or both for one host: 20 bytes in the folder and 10 in the
  // file make 30. With the 5 bytes of the plan the total is 35.
  EXPECT_EQ(zelto::dumps(prop["data"]), R"({"plans": 5, "market": 30})");
  EXPECT_EQ(prop["data_bytes"], 35);
  EXPECT_EQ(refusal([] { share::plan({}, {}, "nope"); }),
            "There is no such portfolio on this computer.");
}

TEST_F(Share, AWrittenFileReadsBackThroughTheManifestAndThePreview) {
  make_crawl(runs(), "r1", "https://shop.test/", 1000.25);
  // The job record and the empty log file are planted here so that the end of the test can show
  // that neither travelled.
  write_text(runs() / "r1" / "job.json", "{\"pid\": 1, \"started\": 1}");
  write_text(runs() / "r1" / "crawl.sqlite-wal", "");
  // The file name alone is longer than the 100 bytes of a plain tar name field and is not ASCII,
  // so it survives only if the extended header is written and read properly.
  write_text(runs() / "r1" / "extra" / (std::string(120, 'n') + "-é.txt"), "long and non-ASCII");
  const fs::path out = home() / "out" / "crawls.zelto";
  const Json r = share::make(out, {.runs = {"r1"}, .version = "9.9"}, say_);
  EXPECT_EQ(r["crawls"], 1);
  EXPECT_EQ(r["runs"], Json({"r1"}));
  // The archive is written under a ".part" name first, and that name must be gone once make has
  // succeeded.
  EXPECT_FALSE(fs::exists(out.string() + ".part"));
  ASSERT_FALSE(lines_.empty());
  EXPECT_TRUE(
      lines_[0].starts_with("STEP 1/1 writing crawls.zelto: 1 crawl, 0.0 MB before compression"))
      << lines_[0];
  EXPECT_TRUE(lines_.back().starts_with("@SHARE\t"));
  const Json m = share::manifest(out);
  EXPECT_EQ(m["made_with"], "Zelto 9.9");
  EXPECT_EQ(m["crawls"][0]["run"], "r1");
  EXPECT_EQ(m["crawls"][0]["started_at"], 1000.25);
  EXPECT_TRUE(m["portfolio"].is_null());
  // Here already: the same start and start time.
  Json preview = share::look(out);
  EXPECT_EQ(preview["crawls"][0]["state"], "here");
  EXPECT_EQ(preview["crawls"][0]["as"], "r1");
  // Gone: new. A different crawl under the name: the next number.
  fs::rename(runs() / "r1", home() / "out" / "kept");
  EXPECT_EQ(share::look(out)["crawls"][0]["state"], "new");
  make_crawl(runs(), "r1", "https://shop.test/", 5000);
  // With r1 and r1-2 both taken by other crawls, the next free name is r1-3. install must then use
  // the very name that look announced.
  make_crawl(runs(), "r1-2", "https://shop.test/", 6000);
  preview = share::look(out);
  EXPECT_EQ(preview["crawls"][0]["state"], "renamed");
  EXPECT_EQ(preview["crawls"][0]["as"], "r1-3");
  const Json done = share::install(out, say_);
  EXPECT_EQ(done["added"], Json({"r1-3"}));
  EXPECT_EQ(done["renamed"], Json({{{"run", "r1"}, {"as", "r1-3"}}}));
  EXPECT_TRUE(fs::exists(runs() / "r1-3" / "extra" / (std::string(120, 'n') + "-é.txt")));
  EXPECT_FALSE(fs::exists(runs() / "r1-3" / "job.json"));
  EXPECT_FALSE(fs::exists(runs() / "r1-3" / "crawl.sqlite-wal"));
}

TEST_F(Share, AFileRefusedAtItsFirstMemberLeavesNoFileOpen) {
  const fs::path p = home() / "out" / "f.zelto";
  // The zstd frame magic, then nothing an archive reader takes.
  write_text(p, std::string("\x28\xB5\x2F\xFD", 4) + "not a frame");
  // Counts the entries of this process's descriptor folder. The descriptor that the listing itself
  // opens is in both counts, so it cancels out.
  auto open_files = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  const auto before = open_files();
  // Repeated so that a descriptor lost on each refusal shows as a clear difference.
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(refusal([&] { share::manifest(p); }), "This is not a Zelto file.");
  }
  EXPECT_EQ(open_files(), before);
}

TEST_F(Share, TheManifestChecksRefuseWhatIsNotAUsableZeltoFile) {
  const fs::path p = home() / "out" / "f.zelto";
  const std::string NOT = "This is not a Zelto file.";
  write_text(p, "");
  EXPECT_EQ(refusal([&] { share::manifest(p); }), NOT) << "an empty file";
  write_text(p, "abc");
  EXPECT_EQ(refusal([&] { share::manifest(p); }), NOT) << "three bytes";
  write_tar(p, {}, true);
  EXPECT_EQ(refusal([&] { share::manifest(p); }), NOT) << "no member";
  // The manifest has to be the first member, so a reader can judge a file without unpacking what
  // comes before it.
  write_tar(p, {{"x", "y"}, {"zelto-share.json", zelto::dumps(manifest_json())}});
  EXPECT_EQ(refusal([&] { share::manifest(p); }), NOT) << "the manifest second";
  // The member name must match exactly: neither a leading "./" nor another letter case is taken.
  EXPECT_EQ(refusal([&] { share::manifest(tar_with(manifest_json(), "./zelto-share.json")); }),
            NOT);
  EXPECT_EQ(refusal([&] { share::manifest(tar_with(manifest_json(), "Zelto-share.json")); }), NOT);
  write_tar(p, {{"zelto-share.json", "", AE_IFDIR}});
  EXPECT_EQ(refusal([&] { share::manifest(p); }), NOT) << "a folder";
  {
    // A gzip-compressed tar is refused: no compression but zstd is read.
    struct archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
    archive_write_open_filename(a, p.c_str());
    const std::string text = zelto::dumps(manifest_json());
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, "zelto-share.json");
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_size(e, static_cast<std::int64_t>(text.size()));
    archive_write_header(a, e);
    archive_write_data(a, text.data(), text.size());
    archive_entry_free(e);
    archive_write_close(a);
    archive_write_free(a);
    EXPECT_EQ(refusal([&] { share::manifest(p); }), NOT) << "gzip";
  }
  // The size bound: exactly 4 MiB passes, one byte more does not.
  Json big = manifest_json();
  big["pad"] = "";
  // The size with an empty pad is measured first, since each added "p" makes the text one byte
  // longer. With a base of 82 bytes, a pad of 4194222 gives exactly 4194304, which is 4 MiB.
  const std::size_t base = zelto::dumps(big).size();
  big["pad"] = std::string(share::MAX_MANIFEST - base, 'p');
  ASSERT_EQ(zelto::dumps(big).size(), share::MAX_MANIFEST);
  EXPECT_NO_THROW(share::manifest(tar_with(big)));
  big["pad"] = std::string(share::MAX_MANIFEST - base + 1, 'p');
  EXPECT_EQ(refusal([&] { share::manifest(tar_with(big)); }), NOT);
  // Bare tar is read like a compressed one.
  write_tar(p, {{"zelto-share.json", zelto::dumps(manifest_json())}}, false);
  EXPECT_NO_THROW(share::manifest(p));

  // The rows also fix the order of the checks: the version is judged before the crawls, and the
  // crawls before the properties. A version given as the text "2" counts as newer, while 1.9 and
  // null are accepted.
  const struct {
    Json change;
    // Empty means that the manifest is accepted.
    std::string want;
  } cases[] = {
      {{{"format", "zelto-share "}}, NOT},
      {{{"version", 2}}, std::string(share::NEWER)},
      {{{"version", "2"}, {"crawls", Json::array({{{"run", "-bad"}}})}}, std::string(share::NEWER)},
      {{{"version", 1.9}}, ""},
      {{{"version", nullptr}}, ""},
      {{{"crawls", Json::array({{{"run", "-bad"}}})},
        {"properties", Json::array({{{"host", "x"}}})}},
       std::string(share::BAD_CRAWL)},
      {{{"crawls", Json::array({{{"run", 5}}})}}, std::string(share::BAD_CRAWL)},
      {{{"crawls", Json::array({{{"run", std::string(161, 'a')}}})}},
       std::string(share::BAD_CRAWL)},
      {{{"properties", Json::array({{{"host", "Shop.test"}}})}}, std::string(share::BAD_PROPERTY)},
      {{{"properties", Json::array({{{"host", "shop.test\n"}}})}},
       std::string(share::BAD_PROPERTY)},
      {{{"properties", Json::array({{{"host", "-a.b-"}}})}}, ""},
  };
  for (const auto& c : cases) {
    Json m = manifest_json();
    // The change is laid over a valid manifest field by field, so everything the row does not name
    // stays good.
    for (const auto& [k, v] : c.change.items()) m[k] = v;
    EXPECT_EQ(refusal([&] { share::manifest(tar_with(m)); }),
              c.want.empty() ? "(no refusal)" : c.want)
        << zelto::dumps(c.change);
  }
  // A list as the manifest's JSON.
  write_tar(p, {{"zelto-share.json", "[1]"}});
  EXPECT_EQ(refusal([&] { share::manifest(p); }), NOT);
}

TEST_F(Share, TwoFramesOneAfterTheOtherReadAsOneArchive) {
  make_crawl(runs(), "r1", "https://shop.test/", 10);
  const fs::path out = home() / "out" / "one.zelto";
  share::make(out, {.runs = {"r1"}}, say_);
  // Recompress the same archive as two frames: the tar bytes cut in two.
  const std::string whole = zelto::read_file(out);
  // The zstd magic number begins with the byte 0x28. This makes sure that make really wrote a
  // compressed file before the command line tool unpacks it.
  ASSERT_EQ(static_cast<unsigned char>(whole[0]), 0x28);
  const fs::path tar = home() / "out" / "one.tar", two = home() / "out" / "two.zelto";
  ASSERT_EQ(std::system(("zstd -q -d -c '" + out.string() + "' > '" + tar.string() + "'").c_str()),
            0);
  const std::string t = zelto::read_file(tar);
  // The cut falls at a third of the bytes, without regard to where a member begins or ends.
  // Neither part is a whole archive, so the reader has to go on into the second frame.
  write_text(home() / "out" / "a", t.substr(0, t.size() / 3));
  write_text(home() / "out" / "b", t.substr(t.size() / 3));
  const fs::path a = home() / "out" / "a", b = home() / "out" / "b";
  ASSERT_EQ(std::system(("zstd -q -c '" + a.string() + "' > '" + two.string() +
                         "' && zstd -q -c '" + b.string() + "' >> '" + two.string() + "'")
                            .c_str()),
            0);
  // With the crawl still here, install would report it as "here" and unpack nothing.
  fs::remove_all(runs() / "r1");
  EXPECT_EQ(share::install(two, say_)["added"], Json({"r1"}));
  EXPECT_TRUE(fs::exists(runs() / "r1" / "tickets" / "a.md"));
}

TEST_F(Share, CrawlsWhoseNamesComeOutTheSameHereGetANumberEach) {
  Json m = manifest_json();
  m["crawls"] = Json::array({{{"run", "a:b"}, {"start", "https://x.test/"}, {"started_at", 1}},
                             {{"run", "a?b"}, {"start", "https://y.test/"}, {"started_at", 2}}});
  // Neither crawl exists on disk, so the clash is only between names given out in this same call.
  // Both become "a-b"; the first takes it and the second gets "a-b-2". The first counts as renamed
  // too, because "a-b" is not its name in the manifest.
  const auto dests = share::destinations(m["crawls"]);
  ASSERT_EQ(dests.size(), 2u);
  EXPECT_EQ(dests[0].second, std::make_pair(std::string("a-b"), std::string("renamed")));
  EXPECT_EQ(dests[1].second, std::make_pair(std::string("a-b-2"), std::string("renamed")));
}

TEST_F(Share, AStagingFolderLeftByAKilledInstallIsNeverMixedIntoTheCrawl) {
  make_crawl(runs(), "r1", "https://shop.test/", 10);
  const fs::path out = home() / "out" / "s.zelto";
  share::make(out, {.runs = {"r1"}}, say_);
  fs::remove_all(runs() / "r1");
  // The staging folder is named after the crawl's destination, so this one lies exactly where the
  // coming install unpacks. Unless it is cleared first, the planted file would be moved into place
  // with the crawl.
  write_text(runs() / ".incoming-r1" / "planted.txt", "from the killed install");
  EXPECT_EQ(share::install(out, say_)["added"], Json({"r1"}));
  EXPECT_FALSE(fs::exists(runs() / "r1" / "planted.txt"));
  EXPECT_FALSE(fs::exists(runs() / ".incoming-r1"));
}

TEST_F(Share, AStagingFolderOfAnotherKilledInstallGoesAtTheNextInstall) {
  make_crawl(runs(), "r1", "https://shop.test/", 10);
  const fs::path out = home() / "out" / "s.zelto";
  share::make(out, {.runs = {"r1"}}, say_);
  fs::remove_all(runs() / "r1");
  // Left by an install of another crawl that was killed two minutes ago; no
  // install holds its lock.
  const fs::path left = runs() / ".incoming-other";
  write_text(left / "crawl.sqlite", "half written");
  // Both times are set back after the file is written, because creating a file renews the time of
  // its folder. A staging folder that looks recent could belong to an install still at work.
  const auto two_minutes_ago = fs::file_time_type::clock::now() - std::chrono::minutes(2);
  fs::last_write_time(left / "crawl.sqlite", two_minutes_ago);
  fs::last_write_time(left, two_minutes_ago);
  EXPECT_EQ(share::install(out, say_)["added"], Json({"r1"}));
  EXPECT_FALSE(fs::exists(left));
}

TEST_F(Share, ColoursCodesCompetitorsAndThePortfolioAreOnlyAddedWhereNothingIsHere) {
  make_crawl(runs(), "r1", "https://shop.test/", 10);
  write_text(
      runs() / "_projects.json",
      R"({"folders": [{"id": "f1", "name": "North/South", "sites": ["shop.test", "www.b.test"]}],
                 "competitors": {"shop.test": ["c.test"]}, "pinned": ["keep.test"]})");
  zelto::settings::save(data(), {{"version", 1},
                                 {"exclude", Json::array()},
                                 {"defaults", Json::object()},
                                 {"properties",
                                  {{"shop.test", {{"color", "#9C90FF"}, {"code", "SHOP"}}},
                                   {"b.test", {{"color", "#4C8DFF"}}}}}});
  write_text(data() / "market" / "shop.test" / "latest.json", "{}");
  const fs::path out = home() / "out" / "p.zelto";
  share::make(out, {.portfolio = "f1"}, say_);
  // The other computer: nothing of it, but a file of its own in the way.
  fs::remove_all(runs());
  fs::remove_all(data());
  fs::create_directories(runs());
  // The portfolio here has another id, and its name differs in case and outer blanks. It must
  // still be recognised as the same one, so names are compared without regard to either.
  write_text(runs() / "_projects.json",
             R"({"folders": [{"id": "mine", "name": " north/south ", "sites": ["z.test"]}],
    "recent": ["r.test"]})");
  zelto::settings::save(data(), {{"version", 1},
                                 {"exclude", Json::array()},
                                 {"defaults", Json::object()},
                                 {"properties", {{"b.test", {{"color", "#4FC97E"}}}}}});
  const Json r = share::install(out, say_);
  EXPECT_EQ(r["added"], Json({"r1"}));
  EXPECT_EQ(r["portfolio"], "North/South");
  EXPECT_EQ(r["data_files"], 1);
  EXPECT_EQ(r["hosts"], Json({"b.test", "shop.test"}));
  const Json s = zelto::settings::load(data());
  EXPECT_EQ(s["properties"]["shop.test"]["color"], "#9C90FF");
  EXPECT_EQ(s["properties"]["shop.test"]["code"], "SHOP");
  // The file carries #4C8DFF for this host, but a colour is set here already, so that one stays.
  // For shop.test nothing was set, and both its colour and its code are taken over.
  EXPECT_EQ(s["properties"]["b.test"]["color"], "#4FC97E") << "what is here wins";
  const Json p = zelto::loads(zelto::read_file(runs() / "_projects.json"));
  ASSERT_EQ(p["folders"].size(), 1u) << "the portfolio of the same name is joined";
  EXPECT_EQ(p["folders"][0]["id"], "mine");
  // The site already here keeps its place, and the new ones are added after it.
  EXPECT_EQ(p["folders"][0]["sites"], Json({"z.test", "shop.test", "b.test"}));
  EXPECT_EQ(p["competitors"]["shop.test"], Json({"c.test"}));
  // Keys of the file that the install does not merge have to survive its rewriting.
  EXPECT_EQ(p["recent"], Json({"r.test"}));
  // Installed again: every crawl here, the data file kept, nothing doubled.
  const Json again = share::install(out, say_);
  EXPECT_EQ(again["here"], Json({"r1"}));
  EXPECT_EQ(again["data_files"], 0);
  EXPECT_EQ(lines_.back(), "@SHARE\t1\t1");
}

TEST_F(Share, AnUnreadablePortfoliosFileIsLeftAsItIs) {
  make_crawl(runs(), "r1", "https://shop.test/", 10);
  write_text(runs() / "_projects.json",
             R"({"folders": [{"id": "f1", "name": "P", "sites": ["shop.test"]}]})");
  const fs::path out = home() / "out" / "p.zelto";
  share::make(out, {.portfolio = "f1"}, say_);
  fs::remove_all(runs() / "r1");
  // Broken only after make has read it, so the archive holds a good portfolio and the trouble is
  // on the receiving side alone.
  write_text(runs() / "_projects.json", "{broken");
  const Json r = share::install(out, say_);
  EXPECT_EQ(r["added"], Json({"r1"}));
  // The crawl is still added. The empty name tells the caller that no portfolio was joined, and
  // the single note gives the reason.
  EXPECT_EQ(r["portfolio"], "");
  EXPECT_EQ(zelto::read_file(runs() / "_projects.json"), "{broken");
  ASSERT_EQ(r["notes"].size(), 1u);
  EXPECT_NE(r["notes"][0].get<std::string>().find("could not be read, so it was left as it is"),
            std::string::npos);
}

// A trigger would run its own statements on a later write, and a view could pose as a table, so
// the check looks at the kinds of objects in the database and not only at whether it opens.
TEST_F(Share, ADatabaseWithATriggerOrAViewIsNoCrawl) {
  const struct {
    const char* sql;
    bool sound;
  } cases[] = {
      {"", true},
      {"CREATE TRIGGER t AFTER INSERT ON urls BEGIN DELETE FROM settings; END;", false},
      {"CREATE VIEW v AS SELECT * FROM urls;", false},
      {"DROP TABLE urls;", false},
  };
  for (const auto& c : cases) {
    // The statements change the database file itself, so each case starts from a newly built
    // crawl.
    fs::remove_all(runs() / "db");
    const fs::path dir = make_crawl(runs(), "db", "https://shop.test/", 1);
    {
      zelto::sql::Db db(dir / "crawl.sqlite");
      db.script(c.sql);
    }
    std::string why;
    EXPECT_EQ(share::sound_crawl_db(dir / "crawl.sqlite", why), c.sound) << c.sql << ": " << why;
  }
  // Only the opening text of an SQLite header, with no pages behind it. The check must answer
  // false here and not throw.
  write_text(runs() / "db" / "crawl.sqlite", "SQLite format 3");
  std::string why;
  EXPECT_FALSE(share::sound_crawl_db(runs() / "db" / "crawl.sqlite", why));
}

TEST_F(Share, TheWriterRefusesWhatCannotGoAndLeavesNothingHalfWritten) {
  make_crawl(runs(), "done", "https://shop.test/", 1);
  make_crawl(runs(), "cut", "https://shop.test/", 2, false);
  const fs::path out = home() / "out" / "x.zelto";
  // Crawls asked for by name must all be able to go. One that cannot refuses the whole file, and
  // the message lists every such crawl with its reason.
  EXPECT_EQ(refusal([&] {
              share::make(out, {.runs = {"cut", "gone"}}, say_);
            }),
            "This crawl cannot be shared now: cut: Not Finished; gone: Not on This Computer");
  EXPECT_EQ(refusal([&] { share::make(out, {}, say_); }), "Nothing to share.");
  EXPECT_TRUE(lines_.empty()) << "a refusal prints no step line";
  // Through the property, the unfinished crawl is left out and named.
  const Json r = share::make(out, {.hosts = {"shop.test"}}, say_);
  EXPECT_EQ(r["runs"], Json({"done"}));
  EXPECT_EQ(r["left_out"], Json({{{"run", "cut"}, {"why", "Not Finished"}}}));
  EXPECT_TRUE(lines_[0].starts_with("STEP 1/1 writing x.zelto: 1 crawl, ")) << lines_[0];
  // A database that cannot be copied fails the file after it was begun:
  // the older file stays whole, no ".part" and no temporary folder remain.
  const std::string before = zelto::read_file(out);
  write_text(runs() / "done" / "crawl.sqlite", "not a database at all, but long enough to read");
  EXPECT_ANY_THROW(share::make(out, {.runs = {"done"}}, say_));
  EXPECT_EQ(zelto::read_file(out), before);
  EXPECT_FALSE(fs::exists(out.string() + ".part"));
  // home() points TMPDIR at this folder, so it is where the writer's temporary folder would show
  // up.
  for (const auto& e : fs::directory_iterator(home() / "tmp"))
    EXPECT_FALSE(e.path().filename().string().starts_with("zelto-share-")) << e.path();
}

TEST_F(Share, WithoutTheStoredHtmlNoBodyStoreTravelsAndTheSizesSaySo) {
  make_crawl(runs(), "r1", "https://shop.test/", 1);
  // A file with the store's name in a subfolder is ordinary content. It has to travel even when
  // the stored bodies do not.
  write_text(runs() / "r1" / "sub" / "bodies.zst", "kept");
  const fs::path out = home() / "out" / "nb.zelto";
  const Json r = share::make(out, {.runs = {"r1"}, .bodies = false}, say_);
  EXPECT_EQ(r["bodies"], false);
  // The row is read before the crawl is removed. Its bytes include the bodies, so the manifest
  // must show that total less bodies_bytes, for this crawl 308 fewer.
  const Json row = share::crawl_row("r1");
  const Json m = share::manifest(out);
  EXPECT_EQ(m["crawls"][0]["bytes"],
            row["bytes"].get<std::uint64_t>() - row["bodies_bytes"].get<std::uint64_t>());
  fs::remove_all(runs() / "r1");
  share::install(out, say_);
  EXPECT_FALSE(fs::exists(runs() / "r1" / "bodies.zst"));
  EXPECT_FALSE(fs::exists(runs() / "r1" / "bodies.index"));
  EXPECT_TRUE(fs::exists(runs() / "r1" / "sub" / "bodies.zst"));
}

TEST(ShareHosts, BareAndHostOfGiveTheOneFormOfAHost) {
  const struct {
    std::string in, bare;
  } bares[] = {{"", ""},
               {"  WWW.Shop.TEST ", "shop.test"},
               {"www.www.a.b", "www.a.b"},
               {"wwwx.a.b", "wwwx.a.b"},
               {"www. a.b", " a.b"}};
  for (const auto& c : bares) EXPECT_EQ(share::bare(std::string_view(c.in)), c.bare) << c.in;
  const struct {
    Json url;
    std::string host;
  } hosts[] = {{"HTTPS://WWW.Shop.Test:8080/x", "shop.test:8080"},
               {"https://shop.test:443/x", "shop.test"},
               {"ftp://a.b?x", "a.b"},
               {"shop.test/x", ""},
               {"https:///x", ""},
               {nullptr, ""},
               {"https://a.b#f", "a.b"}};
  // An address without a scheme or without a host gives an empty text, as null does. Port 443 is
  // dropped under https because it is the default there, while 8080 stays.
  for (const auto& c : hosts) EXPECT_EQ(share::bare_host(c.url), c.host) << zelto::dumps(c.url);
}

TEST_F(Share, AJobRecordMeansRunningOnlyWhileItsEngineProcessLives) {
  const fs::path dir = make_crawl(runs(), "r", "https://shop.test/", 1);
  // A copy of sleep under the name "bridge" gives a live process with the engine's program name,
  // so the recorded id leads to something that looks like a running engine.
  const fs::path engine = home() / "tmp" / "bridge";
  fs::copy_file("/bin/sleep", engine, fs::copy_options::overwrite_existing);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(engine.c_str(), "bridge", "30", nullptr);
    ::_exit(127);
  }
  ::usleep(200000);
  // Taken shortly after the fork, so it lies close to the real start of the process. The record
  // set an hour back has the right id but the wrong time, and must count as an old job whose
  // number was given out again.
  const double now = static_cast<double>(::time(nullptr));
  const struct {
    std::string record;
    std::string busy;
  } cases[] = {
      {"{\"pid\": " + std::to_string(pid) + ", \"started\": " + std::to_string(now) + "}",
       "Running Now"},
      {"{\"pid\": \"" + std::to_string(pid) + "\", \"started\": " + std::to_string(now) + "}",
       "Running Now"},
      {"{\"pid\": " + std::to_string(pid) + ", \"started\": " + std::to_string(now - 3600) + "}",
       ""},
      {"{\"pid\": 999999999, \"started\": 1}", ""},
      {"{\"pid\": null}", ""},
      {"{\"pid\": \"abc\"}", ""},
      {"[1]", ""},
      {"not json", ""},
  };
  // The crawl is finished in all these cases, so a record that proves nothing gives an empty text,
  // not an error. An id written as text is accepted like a number.
  for (const auto& c : cases) {
    write_text(dir / "job.json", c.record);
    EXPECT_EQ(share::crawl_row("r")["busy"], c.busy) << c.record;
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // The child has ended and the last record was unreadable, so only the ledger still decides. Once
  // it is gone the crawl counts as unfinished.
  fs::remove(dir / "ledger.json");
  EXPECT_EQ(share::crawl_row("r")["busy"], "Not Finished");
}
