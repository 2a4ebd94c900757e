// The question as the local model receives it: the system text, the prompt
// of twelve pieces with the crawl date, why the page was picked, the page
// and its excerpt, and the answer form.
#include <gtest/gtest.h>

#include "audit/groups/reading/reading.h"
#include "core/sqlite.h"
#include "model_server.h"
#include "sources/ai_reader/ai_reader.h"
#include "stored_crawl.h"

extern "C" const zelto::checks::Group* zelto_check_group();

namespace zelto::checks::reading {
namespace {

TEST(Questions, TheLocalModelGetsTheSystemTextPromptAndForm) {
  reader::STOP.asked = false;
  testing::StoredCrawl s("https://site.test/");
  s.page({.url = "https://site.test/",
          .html = "<html><body><main><h1>Home</h1><p>We sell green tea.</p></main></body></html>"});
  s.save();
  {
    sql::Db db(s.run / "crawl.sqlite");
    db.execute("INSERT OR REPLACE INTO settings VALUES('started_at', '1699963200.0')");
    db.commit();
  }
  testkit::OllamaScript script{{{"qwen3:14b", 1000}}};
  script.content =
      R"({"applies": true, "problem": true, "why": "The page offers nothing of its own here.", "quote": "green   tea"})";
  testkit::ModelServer server(testkit::ollama_handler(script));
  ::unsetenv("ZELTO_READER");
  ::unsetenv("ZELTO_READER_MODEL");
  ::setenv("ZELTO_OLLAMA_URL", server.origin().c_str(), 1);
  Crawl c(s.run);
  auto out = zelto_check_group()->run(c);
  std::map<std::string, Final> f;
  for (auto& [id, o] : out) f[id] = resolve(o);
  ::unsetenv("ZELTO_OLLAMA_URL");

  auto chats = server.calls_to("/api/chat");
  // CO-003, CO-013, CO-016, CO-035 on the one page, and TE-008: a thin page.
  ASSERT_EQ(chats.size(), 5u);
  Json body = loads(chats[0].body);
  EXPECT_EQ(body["messages"][0]["content"], "You review web pages for a website owner. " + ASK);
  const std::string prompt =
      "Question: " + SPECS[5].q +
      "\nCrawl date: 2023-11-14.\nWhy this page was picked: one of the most linked pages.\nPage: "
      "https://site.test/\nExcerpt (up to 2,500 characters of the page; a part cut short ends "
      "with ' ...'):\nHome We sell green tea.";
  EXPECT_EQ(SPECS[5].cid, "CO-003");
  EXPECT_EQ(body["messages"][1]["content"], prompt);
  EXPECT_EQ(body["format"], SCHEMA);
  const Final& co3 = f.at("CO-003");
  ASSERT_EQ(co3.findings.size(), 1u);
  EXPECT_NE(co3.findings[0].evidence.find("(\"green tea\")"), std::string::npos)
      << co3.findings[0].evidence;
  EXPECT_EQ(co3.needs,
            "the AI reader (the local model qwen3:14b on this computer), read 1 page (1 one of the "
            "most linked pages; chosen: the most linked indexable pages; key pages are the 5 most "
            "linked indexable pages, plus one page of each of the first 10 page families); each "
            "from an excerpt of up to 2,500 characters");
}

}  // namespace
}  // namespace zelto::checks::reading
