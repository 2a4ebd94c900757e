// The client pack over the real engine host (`report pack RUN`) on the
// demo site crawled and audited once: the ZIP file's members read back with
// libzip (the PDF, the workbook openpyxl opens with its ticket links into
// the pack, each ticket's files as the ticket builder wrote them, the Jira
// and Linear files as the export module writes them, one CSV file per
// flagged check, the README), the brief workbook, names that never replace
// a file, the entry in the run's files.json and every refusal with nothing
// left behind.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "core/base64.h"
#include "core/files.h"
#include "demo_crawl.h"
#include "fixture_server.h"
#include "folders/secrets/secrets.h"
#include "google_standin_process.h"
#include "outputs/export/export.h"
#include "outputs/pack/pack.h"
#include "workbook_io.h"

namespace zelto {
namespace {

namespace fs = std::filesystem;
using testkit::shell_quote;

const fs::path kSource = ZELTO_SOURCE_DIR;
const fs::path kEngine = ZELTO_ENGINE_DIR;

// A ZIP file's members by name, with their bytes.
std::map<std::string, std::string> members_of(const fs::path& file) {
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
  EXPECT_NE(z, nullptr) << file;
  std::map<std::string, std::string> out;
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, i, 0, &st);
    std::string bytes(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, i, 0);
    if (f && st.size) zip_fread(f, bytes.data(), st.size);
    if (f) zip_fclose(f);
    out[st.name] = std::move(bytes);
  }
  zip_close(z);
  return out;
}

// The files of a folder and of its subfolders, hidden ones too.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out.insert(e.path().filename());
  return out;
}

class ClientPack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new testkit::FixtureServer();
    other_ = new testkit::FixtureServer();
    server_->serve_folder(kSource / "demo" / "site");
    other_->serve_folder(kSource / "demo" / "other");
    home_ = new fs::path(fs::temp_directory_path() /
                         ("zelto-client-pack-" + std::to_string(::getpid())));
    fs::remove_all(*home_);
    crawl_ = new testkit::DemoCrawl(
        testkit::crawl_demo(kEngine, server_->url("/"), server_->port(), other_->origin(), *home_));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*home_);
    delete crawl_;
    delete home_;
    delete other_;
    delete server_;
  }
  void SetUp() override { ASSERT_EQ(crawl_->status, 0) << crawl_->output; }

  static fs::path downloads() { return *home_ / "dl"; }
  static std::string run_name() { return crawl_->run.filename().string(); }

  // `report pack RUN` with the input: its answer on `output`, its error
  // stream on `error`.
  struct Packed {
    int status = -1;
    std::string output, error;
  };
  // `env` goes before the engine host's own settings.
  static Packed pack(const Json& input, const std::string& run = "", const std::string& env = "") {
    fs::path in = *home_ / "pack-input.json", err = *home_ / "pack-error.txt";
    std::ofstream(in) << input.dump();
    testkit::DemoCrawl r =
        testkit::run_command(env + " ZELTO_DOWNLOADS=" + shell_quote(downloads().string()) + " " +
                             testkit::engine_env(kEngine, server_->port(), *home_) +
                             " report pack " + shell_quote(run.empty() ? run_name() : run) + " <" +
                             shell_quote(in.string()) + " 2>" + shell_quote(err.string()));
    Packed p{r.status, r.output, ""};
    try_read_file(err, p.error);
    return p;
  }

  static testkit::FixtureServer *server_, *other_;
  static fs::path* home_;
  static testkit::DemoCrawl* crawl_;
};

testkit::FixtureServer* ClientPack::server_ = nullptr;
testkit::FixtureServer* ClientPack::other_ = nullptr;
fs::path* ClientPack::home_ = nullptr;
testkit::DemoCrawl* ClientPack::crawl_ = nullptr;

TEST_F(ClientPack, HoldsEveryChosenPartAndAReadmeAndIsListedWithTheCrawlsFiles) {
  Json input{{"agency", "Leaf & Co"},
             {"by", "Ann Lee"},
             {"client", "Harbor Tea"},
             {"notes", ""},
             {"parts", {"pdf", "xlsx", "tickets", "imports", "urls"}},
             {"detail", true},
             {"to", ""}};
  Packed made = pack(input);
  ASSERT_EQ(made.status, 0) << made.error;
  Json a = loads(made.output);
  const fs::path zip = a["path"].get<std::string>();
  EXPECT_EQ(zip.parent_path(), downloads());
  const std::string stem = zip.stem().string();
  EXPECT_TRUE(
      std::regex_match(stem, std::regex("127\\.0\\.0\\.1 \\d+ SEO audit \\d{4}-\\d{2}-\\d{2}")))
      << stem;
  EXPECT_EQ(a["name"], zip.filename().string());
  EXPECT_EQ(a["parts"], Json({"pdf", "xlsx", "tickets", "imports", "urls"}));

  auto m = members_of(zip);
  const std::string top = stem + "/";
  std::map<std::string, std::vector<std::string>> in;  // folder inside the pack -> file names
  for (const auto& [name, bytes] : m) {
    ASSERT_TRUE(name.starts_with(top)) << name << ": everything is inside the pack's folder";
    std::string rest = name.substr(top.size());
    if (rest.empty() || rest.ends_with("/")) continue;
    auto slash = rest.find('/');
    in[slash == std::string::npos ? "" : rest.substr(0, slash)].push_back(
        slash == std::string::npos ? rest : rest.substr(slash + 1));
  }
  EXPECT_EQ(a["members"], m.size() - 3 - 1) << "the files, without the three folders and the top";

  // The PDF and the workbook at the top, with the README.
  std::string pdf, xlsx_name;
  for (const std::string& f : in[""]) {
    if (f.ends_with(".pdf")) pdf = f;
    if (f.ends_with(".xlsx")) xlsx_name = f;
  }
  ASSERT_FALSE(pdf.empty());
  EXPECT_TRUE(m[top + pdf].starts_with("%PDF-"));
  ASSERT_FALSE(xlsx_name.empty());
  // Every file of the pack names the site one way, with no character a FAT
  // disk refuses: the port after a blank, as in the pack's own name.
  EXPECT_TRUE(std::regex_match(
      pdf, std::regex("SEO audit 127\\.0\\.0\\.1 \\d+ \\d{4}-\\d{2}-\\d{2}\\.pdf")))
      << pdf;
  EXPECT_TRUE(std::regex_match(
      xlsx_name, std::regex("All flags - 127\\.0\\.0\\.1 \\d+ - \\d{4}-\\d{2}-\\d{2}\\.xlsx")))
      << xlsx_name;
  for (const auto& [name, bytes] : m) {
    EXPECT_EQ(name.find_first_of(":*?\"<>|\\"), std::string::npos) << name;
  }
  EXPECT_TRUE(m.count(top + "README.txt"));

  // Each ticket's two files, byte for byte the ticket builder's.
  Json tickets = xport::tickets_of(crawl_->run);
  ASSERT_GT(tickets.size(), 5u);
  EXPECT_EQ(in["Tickets"].size(), 2 * tickets.size());
  for (const std::string& f : in["Tickets"]) {
    EXPECT_EQ(m[top + "Tickets/" + f], read_file(crawl_->run / "tickets" / f)) << f;
  }

  // The workbook's Details and All URLs links open files of the pack.
  fs::path unpacked = *home_ / "unpacked.xlsx";
  write_atomic(unpacked, m[top + xlsx_name]);
  Json wb = xlsx::testing::read_back(unpacked);
  const Json& tab = wb["tabs"]["Tickets"];
  int links = 0;
  for (const auto& [cell, target] : tab["links"].items()) {
    std::string t = target.get<std::string>();
    if (!t.starts_with("Tickets/")) continue;
    ++links;
    EXPECT_TRUE(m.count(top + t)) << cell << " links to " << t << ", which the pack lacks";
  }
  EXPECT_GT(links, 0) << "the Tickets sheet links into the pack";
  EXPECT_GT(wb["sheets"].size(), 6u) << "the detailed workbook has a sheet per check";

  // The import files as the export module writes them.
  fs::path exported = *home_ / "exported";
  std::set<std::string> expected;
  for (const char* dest : {"jira", "linear"}) {
    const Json made = xport::export_run(crawl_->run, dest, exported);
    for (const Json& f : made["files"]) expected.insert(f["name"].get<std::string>());
  }

  EXPECT_EQ(std::set<std::string>(in["Import files"].begin(), in["Import files"].end()), expected);
  for (const std::string& f : expected) {
    EXPECT_EQ(m[top + "Import files/" + f], read_file(exported / f)) << f;
  }

  // One CSV file per flagged check, every finding a row.
  Json d = pack::record(crawl_->run);
  std::map<std::string, int> findings;
  for (const Json& f : d["findings"]) findings[f["check_id"].get<std::string>()] += 1;
  ASSERT_EQ(in["Flagged URLs"].size(), findings.size());
  for (const std::string& f : in["Flagged URLs"]) {
    std::string id = f.substr(0, f.find(' '));
    ASSERT_TRUE(findings.count(id)) << f;
    const std::string& text = m[top + "Flagged URLs/" + f];
    EXPECT_TRUE(text.starts_with("check_id,type,url,evidence\r\n")) << f;
    std::size_t rows = 0;
    for (std::size_t at = 0; (at = text.find("\r\n" + id + ",", at)) != std::string::npos; ++at)
      ++rows;
    EXPECT_EQ(rows, static_cast<std::size_t>(findings[id])) << f;
  }

  // The README says who it is for and names what went in.
  const std::string& readme = m[top + "README.txt"];
  for (const std::string& said :
       {std::string("Prepared for Harbor Tea.\nPrepared by Ann Lee.\n"), pdf, xlsx_name,
        std::string("Tickets/\n  ") + std::to_string(tickets.size()) + " tickets",
        std::string("Import files/"), std::string("Flagged URLs/\n  Every flagged URL")}) {
    EXPECT_NE(readme.find(said), std::string::npos) << said << "\n" << readme;
  }

  for (const std::string& f : expected) {
    auto at = readme.find(f);
    EXPECT_NE(at, std::string::npos) << f;
    EXPECT_EQ(readme.find(f, at + 1), std::string::npos) << f << " is named once";
  }

  // Listed with the crawl's made files; nothing else left in Downloads.
  Json list = loads(read_file(crawl_->run / "files.json"));
  bool listed = false;
  for (const Json& e : list)
    listed = listed || (e["kind"] == "pack" && e["where"] == "here" && e["path"] == zip.string());
  EXPECT_TRUE(listed) << list.dump();
  for (const std::string& n : names_in(downloads()))
    EXPECT_FALSE(n.starts_with(".")) << n << " was left behind";
}

TEST_F(ClientPack, ABriefPackNeverReplacesAFileAndAChosenFolderHoldsIt) {
  const fs::path chosen = *home_ / "chosen";
  Json input{
      {"parts", Json{{"xlsx", true}, {"pdf", false}}}, {"detail", false}, {"to", chosen.string()}};
  Packed first = pack(input);
  ASSERT_EQ(first.status, 0) << first.error;
  const fs::path one = loads(first.output)["path"].get<std::string>();
  EXPECT_EQ(one.parent_path(), chosen);
  const std::string bytes = read_file(one);
  Packed second = pack(input);
  ASSERT_EQ(second.status, 0) << second.error;
  const fs::path two = loads(second.output)["path"].get<std::string>();
  EXPECT_EQ(two.filename(), one.stem().string() + " (2).zip");
  EXPECT_EQ(read_file(one), bytes) << "the first pack stays as it was";

  auto m = members_of(two);
  std::string xlsx_name;
  for (const auto& [name, b] : m) {
    EXPECT_EQ(name.find("/Tickets/"), std::string::npos) << name;
    EXPECT_FALSE(name.ends_with(".pdf")) << name;
    if (name.ends_with(".xlsx")) xlsx_name = name;
  }
  ASSERT_FALSE(xlsx_name.empty());
  write_atomic(*home_ / "brief.xlsx", m[xlsx_name]);
  Json wb = xlsx::testing::read_back(*home_ / "brief.xlsx");
  const std::set<std::string> overview = {"Summary", "Tickets", "By Page Group", "HTML Pages",
                                          "Rendering and AI Visibility"};
  for (const Json& s : wb["sheets"]) EXPECT_TRUE(overview.count(s.get<std::string>())) << s;
  EXPECT_EQ(names_in(chosen), (std::set<std::string>{one.filename(), two.filename()}));
}

TEST_F(ClientPack, RefusesWhatItCannotMakeAndLeavesNothingBehind) {
  const fs::path bare = crawl_->run.parent_path() / (run_name() + "-bare");
  fs::create_directories(bare);
  fs::copy_file(crawl_->run / "crawl.sqlite", bare / "crawl.sqlite",
                fs::copy_options::overwrite_existing);
  const fs::path chosen = *home_ / "refused";
  struct Case {
    Json input;
    std::string run, said;
  } cases[] = {
      {Json{{"parts", Json::array()}}, "", "needs one part at least"},
      {Json{{"parts", {"xlsx"}}, {"detail", true}, {"to", chosen.string()}}, "nope",
       "There is no crawl \"nope\""},
      {Json{{"parts", {"pdf", "slides"}}}, "", "has no part \"slides\"; choose among pdf, xlsx"},
      {Json{{"parts", {"xlsx"}}, {"detail", "yes"}}, "", "\"detail\" is not true or false"},
      {Json{{"parts", {"xlsx"}}, {"to", "relative/folder"}}, "", "is not a full path"},
      {Json{{"parts", {"tickets"}}, {"to", chosen.string()}}, bare.filename().string(),
       "This crawl has no tickets yet: Run the Checks writes them."},
      {Json::array({"pdf"}), "", "input is not a map"},
  };
  for (const Case& c : cases) {
    Packed r = pack(c.input, c.run);
    EXPECT_EQ(r.status, 1) << c.input.dump() << ": " << r.error;
    EXPECT_NE(r.error.find(c.said), std::string::npos) << c.input.dump() << ": " << r.error;
  }
  EXPECT_EQ(names_in(chosen), std::set<std::string>{}) << "a refused pack leaves no file";
  EXPECT_FALSE(fs::exists(bare / "files.json"));
}

// A server or Google Drive place not set up: the pack is made in Downloads,
// where it stays and is listed, and the export module says why it could not
// be sent.
TEST_F(ClientPack, APlaceItCannotReachKeepsThePackInDownloads) {
  const std::pair<std::string, std::string> cases[] = {
      {"gdrive:a@b.test", "a@b.test is not signed in to Zelto."},
      {"server", "No export server is set up; choose A Server in Save To first."},
  };
  for (const auto& [to, said] : cases) {
    const std::set<std::string> before = names_in(downloads());
    Packed r = pack(Json{{"parts", {"tickets"}}, {"to", to}});
    EXPECT_EQ(r.status, 1) << to << ": " << r.error;
    EXPECT_NE(r.error.find(said), std::string::npos) << to << ": " << r.error;
    std::vector<std::string> made;
    for (const std::string& n : names_in(downloads()))
      if (!before.count(n)) made.push_back(n);
    ASSERT_EQ(made.size(), 1u) << to << ": one new file, the pack";
    EXPECT_TRUE(made[0].ends_with(".zip")) << made[0];
    Json list = loads(read_file(crawl_->run / "files.json"));
    bool listed = false;
    for (const Json& e : list)
      listed = listed || (e["kind"] == "pack" && e["path"] == (downloads() / made[0]).string());
    EXPECT_TRUE(listed) << to << ": " << list.dump();
  }
}

// A Google Drive place of a signed-in account: the ZIP made in Downloads,
// where it stays, goes up whole to "Zelto exports" (the Google stand-in
// over TLS), and the crawl's made files keep its link and account.
TEST_F(ClientPack, AGoogleDrivePlaceUploadsTheZipAndKeepsItsLink) {
  const std::string email = "me@x.test";
  testkit::GoogleStandIn google(*home_ / "google");
  setenv("ZELTO_SECRETS_FILE", "1", 1);
  setenv("ZELTO_DATA", (*home_ / "data").c_str(), 1);
  Json store = {
      {"accounts",
       {{email, {{"client_id", "c"}, {"client_secret", "s"}, {"refresh_token", "refresh-1"}}}}},
      {"default", email}};
  ASSERT_TRUE(secrets::secret_set("zelto-google-token", base64_encode(dumps(store)), "Google"))
      << secrets::LAST_ERROR;
  unsetenv("ZELTO_SECRETS_FILE");
  unsetenv("ZELTO_DATA");
  const std::string env = "ZELTO_ENDPOINT_GOOGLE_API=" + shell_quote(google.base()) +
                          " ZELTO_ENDPOINT_GOOGLE_OAUTH=" + shell_quote(google.base()) +
                          " ZELTO_CA_FILE=" + shell_quote(google.ca().string());
  Packed r = pack(Json{{"parts", {"tickets", "imports"}}, {"to", "gdrive:" + email}}, "", env);
  ASSERT_EQ(r.status, 0) << r.error;
  Json a = loads(r.output);
  EXPECT_EQ(a["to"], "gdrive");
  EXPECT_EQ(a["account"], email);
  ASSERT_EQ(a["drive"].size(), 1u) << a.dump();
  const fs::path zip = a["path"].get<std::string>();
  EXPECT_EQ(zip.parent_path(), downloads());
  EXPECT_TRUE(fs::exists(zip)) << "the local copy stays";
  EXPECT_EQ(a["drive"][0]["name"], zip.filename().string());
  std::vector<Json> opened;
  for (const auto& q : google.requests()) {
    const std::string p = q["path"];
    if (q["method"] == "POST" && p.starts_with("/upload/drive/v3/files")) opened.push_back(q);
  }
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["upload_length"], std::to_string(fs::file_size(zip)));
  const Json list = loads(read_file(crawl_->run / "files.json"));
  const Json* drive = nullptr;
  for (const Json& e : list)
    if (e["where"] == "gdrive" && e["kind"] == "pack") drive = &e;
  ASSERT_NE(drive, nullptr) << list.dump();
  EXPECT_EQ((*drive)["url"], a["drive"][0]["url"]);
  EXPECT_EQ((*drive)["account"], email);
}

}  // namespace
}  // namespace zelto
