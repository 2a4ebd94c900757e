// Requests the New Crawl sheet makes before a crawl: a site's saved access,
// pasted URL lists, and the projects record that portfolios live in.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "engine_process.h"

namespace zelto::testing {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// A failed run is recorded without stopping the test. With exceptions off, output that is no JSON
// parses to a discarded value instead of throwing here, so the status failure and its error text
// are still reported.
json answer_json(const Answer& a) {
  EXPECT_EQ(a.status, 0) << a.err;
  return json::parse(a.out, nullptr, false);
}

// Secrets go to the private fallback file, so the test can look inside.
struct SecretEngine : Engine {
  // The variable goes into this engine's own environment, before its first run, so every command
  // the test sends uses the file.
  SecretEngine() { env()["ZELTO_SECRETS_FILE"] = "1"; }
  // Reads the file anew on each call, so a test must call it again after a put to see the change.
  std::string secrets_text() { return file_text(data() / "secrets.json"); }
};

TEST(SiteAccess, TheAnswerNamesHeadersButNeverCarriesASavedValue) {
  SecretEngine engine;
  json saved =
      answer_json(engine.run({"siteaccess", "put", "www.Shop.example"},
                             json{{"headers", "X-Preview: token-aaa\nX-Stage:  blue  \n\n"},
                                  {"cookies", "session=cookie-bbb; theme=dark"},
                                  {"user", " ann "},
                                  {"password", "pass-ccc"}}
                                 .dump()));
  EXPECT_EQ(saved["host"], "shop.example");
  EXPECT_EQ(saved["headers"], json::array({"X-Preview", "X-Stage"}));
  // A saved value is replaced by the mark "(saved)". The form can send such a line back, and the
  // mark then stands for the stored value.
  EXPECT_EQ(saved["header_lines"], "X-Preview: (saved)\nX-Stage: (saved)\n");
  // Cookies and password are answered only as being there or not, while the user name comes back
  // as text, trimmed from " ann ".
  EXPECT_EQ(saved["cookies"], true);
  EXPECT_EQ(saved["user"], "ann");
  EXPECT_EQ(saved["password"], true);
  // The whole answer is searched, not just the known members, so a value that slipped into any
  // other member would be found too.
  for (const char* secret : {"token-aaa", "blue", "cookie-bbb", "pass-ccc"}) {
    EXPECT_EQ(saved.dump().find(secret), std::string::npos) << secret;
  }
  EXPECT_EQ(answer_json(engine.run({"siteaccess", "get", "shop.example"})), saved);
  // The values are in the secret store, under the bare host.
  json store = json::parse(engine.secrets_text());
  // The item is JSON text held in a string of the store's own JSON, so it takes a second parse.
  json kept = json::parse(store["site_access:shop.example"].get<std::string>());
  // Stored without the blanks around it: the line sent was "X-Stage:  blue  ".
  EXPECT_EQ(kept["headers"]["X-Stage"], "blue");
  EXPECT_EQ(kept["cookies"]["session"], "cookie-bbb");
  EXPECT_EQ(kept["password"], "pass-ccc");
}

TEST(SiteAccess, SavingTheFormAgainKeepsWhatStillCarriesTheMark) {
  SecretEngine engine;
  answer_json(engine.run({"siteaccess", "put", "shop.example"},
                         json{{"headers", "X-Preview: token-aaa\nX-Old: gone"},
                              {"cookies", "session=cookie-bbb"},
                              {"user", "ann"},
                              {"password", "pass-ccc"}}
                             .dump()));
  json view = answer_json(engine.run({"siteaccess", "get", "shop.example"}));
  // The window sends back the marked lines it was given, with one header
  // dropped and one added, no cookie field (kept) and an empty password for
  // the same user (kept).
  std::string lines = view["header_lines"].get<std::string>();
  // 15 is the length of "X-Old: (saved)" with its line break. The X-Preview line keeps its mark,
  // and the new line carries a real value.
  lines.replace(lines.find("X-Old: (saved)\n"), 15, "x-new: fresh\n");
  answer_json(engine.run({"siteaccess", "put", "shop.example"},
                         json{{"headers", lines}, {"user", "ann"}, {"password", ""}}.dump()));
  json kept = json::parse(
      json::parse(engine.secrets_text())["site_access:shop.example"].get<std::string>());
  // The whole object is compared: X-Preview must hold token-aaa again and not the literal mark,
  // and X-Old must be gone because its line was not sent back.
  EXPECT_EQ(kept["headers"], (json{{"X-Preview", "token-aaa"}, {"x-new", "fresh"}}));
  EXPECT_EQ(kept["cookies"], (json{{"session", "cookie-bbb"}}));
  EXPECT_EQ(kept["password"], "pass-ccc");

  // A new user drops the old password; an empty cookie field clears them.
  answer_json(engine.run({"siteaccess", "put", "shop.example"},
                         json{{"headers", lines}, {"cookies", ""}, {"user", "bob"}}.dump()));
  // The store is read again, since the put above rewrote it. The password field was absent this
  // time, and with the user changed from ann to bob absence no longer means keep.
  kept = json::parse(
      json::parse(engine.secrets_text())["site_access:shop.example"].get<std::string>());
  EXPECT_EQ(kept["password"], "");
  EXPECT_EQ(kept["cookies"], json::object());
}

TEST(SiteAccess, RefusesWhatCannotBeSentAndKeepsTheStoredAccess) {
  SecretEngine engine;
  // The view of the one good put, compared at the end with what is stored after all the refusals.
  json first = answer_json(engine.run({"siteaccess", "put", "shop.example"},
                                      json{{"headers", "X-Preview: token-aaa"}}.dump()));
  // Each case gives the command, its input and a piece of the error expected. The input with the
  // mark needs the delimiter j, because its text contains a parenthesis followed by a quote, which
  // would end a plain raw string.
  struct Case {
    std::vector<std::string> words;
    std::string input;
    std::string says;
  } cases[] = {
      {{"siteaccess", "put", "shop.example"},
       R"({"headers": "just-a-token-zzz"})",
       "Header line 1"},
      {{"siteaccess", "put", "shop.example"},
       R"({"headers": "Cookie: a=1"})",
       "set by the crawler"},
      {{"siteaccess", "put", "shop.example"},
       R"j({"headers": "X-New: (saved)"})j",
       "no saved value"},
      {{"siteaccess", "put", "shop.example"}, R"({"cookies": "no-equals-sign"})", "name=value"},
      {{"siteaccess", "put", "shop.example"}, R"({"user": "a:b"})", "colon"},
      {{"siteaccess", "put", "shop.example"}, "not json", "JSON object"},
      {{"siteaccess", "put", "../etc/passwd"}, "{}", "not a site's host name"},
      {{"siteaccess", "get"}, "", "needs the site's host"},
  };
  for (const auto& c : cases) {
    Answer a = engine.run(c.words, c.input);
    EXPECT_NE(a.status, 0) << c.input;
    EXPECT_NE(a.err.find(c.says), std::string::npos) << c.input << ": " << a.err;
    // A line without a colon may be a bare token pasted by mistake, so the error names it by its
    // number and does not repeat its text.
    EXPECT_EQ(a.err.find("just-a-token-zzz"), std::string::npos) << a.err;
  }
  EXPECT_EQ(answer_json(engine.run({"siteaccess", "get", "shop.example"})), first);
}

TEST(SiteAccess, DeleteRemovesTheItem) {
  SecretEngine engine;
  answer_json(engine.run({"siteaccess", "put", "shop.example"}, json{{"cookies", "a=1"}}.dump()));
  json gone = answer_json(engine.run({"siteaccess", "delete", "shop.example"}));
  EXPECT_EQ(gone["cookies"], false);
  EXPECT_EQ(gone["headers"], json::array());
  // The item itself leaves the store; it is not kept with empty values.
  EXPECT_FALSE(json::parse(engine.secrets_text()).contains("site_access:shop.example"));
}

TEST(UrlList, KeepsEachLinesFirstAddressOnceInAFileOfTheDataFolder) {
  Engine engine;
  json a = answer_json(engine.run(
      {"urllist", "put"},
      "https://a.example/one\nsee http://a.example/two, then more\n\nhttps://a.example/one\n"
      "not a url\n"));
  // Of the five lines, the first and second give an address, the blank one and "not a url" give
  // none, and the repeat of the first is dropped: 2.
  EXPECT_EQ(a["urls"], 2);
  fs::path file = a["path"].get<std::string>();
  EXPECT_EQ(file.parent_path(), engine.data() / "lists");
  // The addresses stand in the order they first appeared, one to a line, and the second ends
  // before the comma that followed it in the text.
  EXPECT_EQ(file_text(file), "https://a.example/one\nhttp://a.example/two\n");

  Answer none = engine.run({"urllist", "put"}, "nothing here\n");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no http or https address"), std::string::npos) << none.err;
}

TEST(Projects, AnEmptyRecordUntilPutThenTheRecordAsStored) {
  Engine engine;
  json empty = answer_json(engine.run({"projects", "get"}));
  EXPECT_EQ(empty["folders"], json::array());
  EXPECT_EQ(empty["recent"], json::array());
  // Reading alone must not create the file; the empty record is only answered.
  EXPECT_FALSE(fs::exists(engine.runs() / "_projects.json"));

  // The portfolio holds every member a portfolio may have, a null parent included, so the
  // comparison below shows that none is lost or altered. The nested braces build a list of one
  // object.
  json record = {{"folders",
                  {{{"id", "f1"},
                    {"name", "Client"},
                    {"sites", {"a.example"}},
                    {"color", "#4C8DFF"},
                    {"parent", nullptr},
                    {"logo", "data:image/png;base64,iVBO"},
                    {"rivals", "b.example"}}}},
                 {"recent", json::array()},
                 {"pinned", {"a.example"}}};
  for (int i = 0; i < 12; ++i) record["recent"].push_back("s" + std::to_string(i) + ".example");
  json stored = answer_json(engine.run({"projects", "put"}, record.dump()));
  // Twelve recent hosts were sent, s0 to s11, and the record keeps ten.
  EXPECT_EQ(stored["recent"].size(), 10u);
  EXPECT_EQ(stored["folders"], record["folders"]);
  // A member that was not sent comes back filled with its empty value.
  EXPECT_EQ(stored["competitors"], json::object());
  EXPECT_EQ(answer_json(engine.run({"projects", "get"})), stored);

  // In turn: a list instead of an object, a portfolio whose name is a number, text where a list
  // belongs, and no input at all.
  for (const char* bad : {"[]", "{\"folders\": [{\"name\": 3}]}", "{\"pinned\": \"a\"}", ""}) {
    Answer a = engine.run({"projects", "put"}, bad);
    EXPECT_EQ(a.status, 1) << bad;
    EXPECT_NE(a.err.find("was not changed"), std::string::npos) << a.err;
  }
  EXPECT_EQ(answer_json(engine.run({"projects", "get"})), stored);
}

// A member no record holds is refused by name, whatever its size, as the
// crawl settings refuse theirs: nothing is stored, and the record read
// afterwards is the one before.
TEST(Projects, AnUnknownMemberIsRefusedByName) {
  Engine engine;
  const json before = {{"folders", {{{"id", "f1"}, {"name", "Client"}}}}, {"order", {"a.example"}}};
  // Fatal on failure, because the checks at the end compare with this stored record.
  ASSERT_EQ(engine.run({"projects", "put"}, before.dump()).status, 0);
  // 20 << 20 is 20,971,520 characters, so the refusal is tried on a very large record as well as
  // on a tiny one.
  const std::string big(20 << 20, 'x');
  struct Case {
    json record;
    const char* says;
  } cases[] = {
      {{{"folders", json::array()}, {"later", "x"}},
       "The projects record has an unknown member \"later\"; it may hold folders, recent, "
       "pinned, order, competitors and competitors2. The projects record was not changed."},
      {{{"blob", big}},
       "The projects record has an unknown member \"blob\"; it may hold folders, recent, "
       "pinned, order, competitors and competitors2. The projects record was not changed."},
      {{{"folders", {{{"id", "f2"}, {"name", "B"}, {"notes", big}}}}},
       "The portfolio \"f2\" has an unknown member \"notes\"; a portfolio may hold id, name, "
       "color, sites, parent, logo and rivals. The projects record was not changed."},
  };
  for (const Case& c : cases) {
    Answer a = engine.run({"projects", "put"}, c.record.dump());
    EXPECT_EQ(a.status, 1);
    // Only the first line of the error is compared, but in full, so the sentence must name the
    // member without its value. Without a line break, substr takes the whole text.
    EXPECT_EQ(a.err.substr(0, a.err.find('\n')), c.says);
  }
  // The record stored first is tiny, so a file of 4096 bytes or more would mean that part of a
  // refused one was written.
  EXPECT_LT(fs::file_size(engine.runs() / "_projects.json"), 4096u);
  json got = answer_json(engine.run({"projects", "get"}));
  EXPECT_EQ(got["folders"], before["folders"]);
  EXPECT_EQ(got["order"], before["order"]);
}

// A file written before unknown members were refused still reads: its
// record comes without them, so the window's next put is taken.
TEST(Projects, AnOlderFileReadsWithoutItsUnknownMembers) {
  Engine engine;
  fs::create_directories(engine.runs());
  {
    // Written directly, since a put would refuse these members. The stream is a temporary that
    // closes at the end of the statement, so the text is on disk before the engine reads it.
    std::ofstream(engine.runs() / "_projects.json")
        << R"({"folders": [{"id": "f1", "name": "Client", "notes": "old"}], "later": 1,)"
        << R"( "pinned": ["a.example"]})";
  }
  json got = answer_json(engine.run({"projects", "get"}));
  EXPECT_FALSE(got.contains("later"));
  // Only "notes" is dropped from the portfolio, and no defaults are added to it.
  EXPECT_EQ(got["folders"], json::parse(R"([{"id": "f1", "name": "Client"}])"));
  EXPECT_EQ(got["pinned"], json::parse(R"(["a.example"])"));
  EXPECT_EQ(engine.run({"projects", "put"}, got.dump()).status, 0);
}

// A damaged file is told as damaged, in a sentence naming it and what is
// wrong, and is left as it stands.
TEST(Projects, ADamagedFileIsToldAndLeftAsItIs) {
  // The first text is cut off and does not parse; the others are valid JSON with a wrong type at
  // some depth, and there the message names the place.
  struct Case {
    std::string text;
    std::string wrong;
  } cases[] = {
      {R"({"folders": [{"id": "f1")", "(it is not a JSON object), so it is not read; move it"},
      {R"({"recent": "a.example"})", "so it is not read: \"recent\" must be a list of hosts."},
      {R"({"folders": [7]})", "so it is not read: Every portfolio needs a text id"},
      {R"({"competitors": {"a.example": "b.example"}})",
       "so it is not read: \"competitors of a.example\" must be a list of hosts."},
      {R"({"competitors2": {"a.example": {"off": [1]}}})",
       "\"off of further competitors of a.example\" must hold only host names."},
  };
  for (const Case& c : cases) {
    Engine engine;
    fs::create_directories(engine.runs());
    { std::ofstream(engine.runs() / "_projects.json") << c.text; }
    Answer a = engine.run({"projects", "get"});
    EXPECT_EQ(a.status, 1) << c.text;
    EXPECT_TRUE(a.err.starts_with("The projects record " +
                                  (engine.runs() / "_projects.json").string() + " is damaged"))
        << a.err;
    EXPECT_NE(a.err.find(c.wrong), std::string::npos) << a.err;
    // The text must be unchanged to the byte, so that its owner can still repair it.
    EXPECT_EQ(file_text(engine.runs() / "_projects.json"), c.text);
  }
}

TEST(Projects, ConcurrentWritersNeverLeaveATornOrEmptyRecord) {
  Engine engine;
  constexpr int kWrites = 200;
  // Each record has its own tag in "order", such as w1-7.example, and 4000 characters of padding,
  // so a mix or a cut piece of two writes can be told from a whole record.
  auto record_of = [](int writer, int i) {
    return json{{"folders", {{{"id", "pad"}, {"name", std::string(4000, 'x')}}}},
                {"order", {"w" + std::to_string(writer) + "-" + std::to_string(i) + ".example"}}};
  };
  // All 400 tags are made before the threads start, so the set is only read while they run.
  std::set<std::string> written;
  for (int w = 0; w < 2; ++w) {
    for (int i = 0; i < kWrites; ++i) written.insert(record_of(w, i)["order"][0]);
  }
  // Two writers, each sending its puts one engine process after another,
  // while this thread reads.
  std::atomic<int> writing{2};
  // The writers only count their failures here; the check is made on the main thread after the
  // join.
  std::atomic<int> failed{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < 2; ++w) {
    // w is captured by value because the loop changes it; the rest is captured by reference and
    // outlives the threads, which are joined below.
    writers.emplace_back([&, w] {
      for (int i = 0; i < kWrites; ++i) {
        if (engine.run({"projects", "put"}, record_of(w, i).dump()).status != 0) ++failed;
      }
      --writing;
    });
  }
  int reads = 0, seen_written = 0;
  std::vector<std::string> bad;
  while (true) {
    // Taken before the read, not after it, so the last pass reads a record that no writer can
    // still be changing, and the loop never ends without such a read.
    bool running = writing > 0;
    Answer a = engine.run({"projects", "get"});
    json got = json::parse(a.out, nullptr, false);
    ++reads;
    if (a.status != 0 || !got.is_object()) {
      bad.push_back(a.err + a.out.substr(0, 200));
    } else if (!got["order"].empty()) {
      // An empty "order" is the answer before the first put has landed; it is no error and is not
      // counted here.
      ++seen_written;
      if (!written.count(got["order"][0].get<std::string>()) ||
          got["folders"][0]["name"] != std::string(4000, 'x'))
        bad.push_back(got.dump().substr(0, 200));
    }
    // The file itself, read as any other program would: once it exists it
    // is always one whole record.
    if (fs::exists(engine.runs() / "_projects.json")) {
      std::string raw = file_text(engine.runs() / "_projects.json");
      json on_disk = json::parse(raw, nullptr, false);
      // Here an empty "order" is an error, unlike in the answer above: the file comes into being
      // only with a put, and each put carries a tag.
      if (!on_disk.is_object() || on_disk["order"].empty() ||
          !written.count(on_disk["order"][0].get<std::string>()))
        bad.push_back("on disk: " + raw.substr(0, 200));
    }
    if (!running) break;
  }
  for (auto& w : writers) w.join();
  EXPECT_EQ(failed, 0);
  // Bad reads are collected and reported once, with their number and the first of them, instead of
  // one failure for each pass.
  EXPECT_TRUE(bad.empty()) << bad.size() << " reads, the first: " << (bad.empty() ? "" : bad[0]);
  // More than one pass means that at least the first began while a writer was still at work.
  EXPECT_GT(reads, 1);
  EXPECT_GT(seen_written, 0);
}

}  // namespace
}  // namespace zelto::testing
