// Grid and listings runs over recorded answers in queue mode, their record
// files, and collecting what they left queued; the paid run's cap rule.
#include <gtest/gtest.h>

#include "core/text.h"
#include "local_fixture.h"

namespace zelto::local {
namespace {

using testing::envelope;
using testing::LocalFolder;
using testing::maps_result;

// Drives grid, listings, collect, latest and Run in-process, with each DataForSEO answer replayed
// from a file in a scratch folder. A queued run reads post-0, then ready-0, then one get file for
// each ready id; what is not ready goes into pending.json. A later collect, pointed at another
// folder, reads that pending file and completes the stored record, so it has to follow the grid or
// listings call. The last tests use Run directly to check the spending cap and the login rule.
const Json GRID_INPUT = loads(R"({
  "location": {"lat": 43.661472, "lng": -70.254532, "page": "https://harbortea.example/contact/",
               "name": "Harbor Tea Co."},
  "searches": ["  tea shop ", "", "   ", "loose leaf tea"],
  "size": 5, "spacing": 1, "unit": "km", "queue": "standard", "cap": 3})");

// The 50 tasks of GRID_INPUT posted: ids "t-<tag>", with their tags.
Json posted_tasks() {
  Json tasks = Json::array();
  // Two searches, not four: the blank entries of GRID_INPUT are dropped, leaving 2 times 25 tasks.
  for (int s = 0; s < 2; ++s) {
    for (int r = 0; r < 5; ++r) {
      for (int c = 0; c < 5; ++c) {
        // The tag holds search, row and column, and ties a task back to its cell: "1:4:4" is the
        // last cell of the second search.
        std::string tag = std::to_string(s) + ":" + std::to_string(r) + ":" + std::to_string(c);
        tasks.push_back(Json{{"id", "t-" + tag},
                             {"status_code", 20100},
                             {"status_message", "Task Created."},
                             {"cost", 0.0006},
                             {"data", {{"tag", tag}, {"keyword", "x"}}}});
      }
    }
  }
  return tasks;
}

// A ready answer listing the ids, and one fetch answer per id: the shop
// ranks second from every point.
void record_ready(LocalFolder& t, const std::string& sub, const std::vector<std::string>& ids) {
  // The ids are gathered into one ready list while each gets its own answer file, so an id outside
  // the list stays queued.
  Json result = Json::array();
  for (const auto& id : ids) {
    result.push_back(Json{{"id", id}});
    Json task{{"id", id},
              {"status_code", 20000},
              {"result", Json::array({maps_result({{"Port Alder Teas", "alder.example"},
                                                   {"Harbor Tea Co.", "harbortea.example"}})})}};
    t.record(sub, "get-" + id, envelope(Json::array({task})));
  }
  t.record(sub, "ready-0", envelope(Json::array({Json{{"result", result}}})));
}

class LocalRuns : public LocalFolder {};

TEST_F(LocalRuns, QueuedGridThenCollectFillsTheCellsAtNoCost) {
  // Queue mode: 50 tasks posted in one call, 40 of them ready within the wait.
  record("first", "post-0", envelope(posted_tasks(), 0.03));
  std::vector<std::string> ready, later;
  // The first 40 tasks cover all 25 cells of the first search and 15 of the second. The ten left
  // over are the last two rows of the second search.
  for (const auto& t : posted_tasks()) {
    (ready.size() < 40 ? ready : later).push_back(t["id"].get<std::string>());
  }
  record_ready(*this, "first", ready);
  Json out = grid("https://www.HarborTea.example/", GRID_INPUT, dir / "first");

  EXPECT_EQ(out["host"], "harbortea.example");
  EXPECT_EQ(out["size"], 5);
  EXPECT_EQ(out["cap"], 3.0);
  // 50 tasks at 0.0006 make 0.03, the cost stated in the posting answer. The ready and get answers
  // state a cost of 0.
  EXPECT_EQ(out["spent"], 0.03);
  EXPECT_EQ(out["pending"], 10);
  EXPECT_EQ(out["zoom"], "14z");
  ASSERT_EQ(out["runs"].size(), 2u);
  EXPECT_EQ(out["runs"][0]["search"], "tea shop");
  EXPECT_EQ(out["runs"][1]["search"], "loose leaf tea");
  EXPECT_EQ(out["runs"][0]["asked"], 25);
  EXPECT_EQ(out["runs"][1]["asked"], 15);
  EXPECT_EQ(out["runs"][1]["avg"], 2.0);
  const Json& asked_cell = out["runs"][0]["cells"][0];
  EXPECT_EQ(asked_cell["rank"], 2);
  EXPECT_EQ(asked_cell["title"], "Harbor Tea Co.");
  EXPECT_EQ(asked_cell["first"], "Port Alder Teas");
  // Cell 24 is row 4, column 4, one of the ten still queued. Its asked flag is false, which tells
  // it from a point that was asked but where the business was not found.
  const Json& queued_cell = out["runs"][1]["cells"][24];
  EXPECT_EQ(queued_cell["asked"], false);
  EXPECT_EQ(queued_cell["rank"], nullptr);

  Json stored = file("harbortea.example", "grid.json");
  ASSERT_EQ(stored["grids"].size(), 1u);
  // The stored grid equals the returned one in every field, so a caller may use either.
  EXPECT_EQ(stored["grids"][0], out);
  auto history = splitlines(read_file(dir / "data/local/harbortea.example/grid-history.jsonl"));
  // The history gets one line for each search, not one for each run.
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(loads(history[1])["search"], "loose leaf tea");
  EXPECT_EQ(loads(history[1])["page"], "https://harbortea.example/contact/");
  Json pending = file("harbortea.example", "pending.json");
  ASSERT_EQ(pending["grid"].size(), 1u);
  // The time and the key of page, size and spacing identify the grid that the queued tasks belong
  // to.
  EXPECT_EQ(pending["grid"][0]["at"], out["at"]);
  EXPECT_EQ(dumps(pending["grid"][0]["key"]), R"(["https://harbortea.example/contact/", 5, 1.0])");
  EXPECT_EQ(pending["grid"][0]["tasks"].size(), 10u);
  EXPECT_EQ(pending["listings"], Json::array());

  // Later the other ten are ready: collect fills them and spends nothing.
  record_ready(*this, "later", later);
  Json c = collect("harbortea.example", dir / "later");
  EXPECT_EQ(dumps(c), R"({"collected": {"grid": 10, "listings": 0}, "pending": 0})");
  // The existing grid is updated in place: spent stays at 0.03 while the second search goes from
  // 15 asked cells to 25.
  Json after = file("harbortea.example", "grid.json")["grids"][0];
  EXPECT_EQ(after["spent"], 0.03);
  EXPECT_EQ(after["pending"], 0);
  EXPECT_EQ(after["runs"][1]["asked"], 25);
  EXPECT_EQ(after["runs"][1]["cells"][24]["rank"], 2);
  EXPECT_EQ(after["runs"][1]["cells"][24]["first"], "");  // collect keeps the queued cell's first
  EXPECT_EQ(dumps(file("harbortea.example", "pending.json")), R"({"grid": [], "listings": []})");
}

TEST_F(LocalRuns, TheWrittenFormOfTheRecordFiles) {
  save(std::string("shop.example"), "grid.json", Json{{"grids", Json::array()}});
  // The files are written with an indent of one space and no newline at the end.
  EXPECT_EQ(read_file(dir / "data/local/shop.example/grid.json"), "{\n \"grids\": []\n}");
  Json l = latest(std::string("shop.example"));
  // A missing listings file is shown as null, but a missing pending file as two empty lists. The
  // business prices have no live entry.
  EXPECT_EQ(dumps(l),
            R"({"host": "shop.example", "grid": {"grids": []}, "listings": null, )"
            R"("pending": {"grid": [], "listings": []}, "prices": {"maps": {"standard": )"
            R"(0.0006, "priority": 0.0012, "live": 0.002}, "business": {"standard": )"
            R"(0.0015, "priority": 0.003}}, "read": "November 21, 2026", "sizes": [5, 7, 9]})");
}

TEST_F(LocalRuns, HostsThatNameNoSiteAreRefused) {
  for (const char* h : {"..", ".", "", "https://../x", "www./"}) {
    EXPECT_THROW(latest(std::string(h)), LocalError) << h;
  }
  EXPECT_THROW(latest(std::nullopt), LocalError);
  EXPECT_FALSE(fs::exists(dir / "data"));
  EXPECT_EQ(bare(std::string("  HTTPS://www.www.Shop.example:8080/a ")), "www.shop.example");
  EXPECT_EQ(bare(std::string("ftp://shop.example")), "shop.example");
  EXPECT_EQ(bare(std::string("https://u:p@Shop.Example.:8443/")), "shop.example")
      << "a listing names its website's host without user, port or trailing dot";
}

TEST_F(LocalRuns, ListingsQueuedThenCollected) {
  // The first location has a blank name and the second none, so only the last two are looked up.
  // The live queue and the cap of 0 are not kept either: the result shows standard and 2.0.
  Json input = loads(R"({"locations": [
      {"name": "", "page": "https://harbortea.example/x/"},
      {"street": "1 High St"},
      {"name": "Harbor Tea Co.", "street": "14 Wharf Street", "lat": 43.66, "lng": -70.25,
       "page": "https://harbortea.example/contact/"},
      {"name": "Harbor Tea Annex", "page": "https://harbortea.example/annex/"}],
    "queue": "live", "cap": 0})");
  Json tasks = Json::array();
  for (int i = 0; i < 2; ++i) {
    // The tag is the position among the locations kept, so "1" is the annex although it is fourth
    // in the input.
    tasks.push_back(Json{{"id", "b" + std::to_string(i)},
                         {"status_code", 20100},
                         {"data", {{"tag", std::to_string(i)}}}});
  }
  record("first", "post-0", envelope(tasks, 0.003));
  // The raw answer is reduced to a flat profile: the numeric cid becomes a string, the absent
  // place_id an empty one, and hours is true because a timetable is present, even with an empty
  // Monday.
  Json profile = loads(
      R"({"items": [{"title": "Harbor Tea Co.", "address": "14 Wharf St, Port Alder, ME 04101",
      "phone": "+1 207-555-0148", "url": "https://harbortea.example/", "category": "Tea store",
      "is_claimed": true, "rating": {"value": 4.6, "votes_count": 128}, "cid": 123456789,
      "latitude": 43.66, "longitude": -70.25, "work_time": {"work_hours": {"timetable": {"monday": []}}}}]})");
  // Only b0 is reported ready, so b1 has to end up in the pending file.
  record("first", "ready-0",
         envelope(Json::array({Json{{"result", Json::array({Json{{"id", "b0"}}})}}})));
  record("first", "get-b0", envelope(Json::array({Json{{"result", Json::array({profile})}}})));
  Json out = listings(std::string("harbortea.example"), input, dir / "first");
  EXPECT_EQ(out["queue"], "standard");
  EXPECT_EQ(out["cap"], 2.0);
  EXPECT_EQ(out["pending"], 1);
  ASSERT_EQ(out["locations"].size(), 2u);
  EXPECT_EQ(out["locations"][0]["asked"], "Harbor Tea Co.");
  EXPECT_EQ(
      dumps(out["locations"][0]["profile"]),
      R"({"title": "Harbor Tea Co.", "address": "14 Wharf St, Port Alder, ME 04101", )"
      R"("phone": "+1 207-555-0148", "url": "https://harbortea.example/", "category": "Tea store", )"
      R"("claimed": true, "rating": 4.6, "votes": 128, "place_id": "", "cid": "123456789", )"
      R"("lat": 43.66, "lng": -70.25, "hours": true})");
  EXPECT_EQ(out["locations"][1]["answered"], false);
  EXPECT_EQ(file("harbortea.example", "listings.json"), out);
  EXPECT_EQ(file("harbortea.example", "pending.json")["listings"][0]["tasks"][0]["tag"], "1");

  // The second location's answer holds no business.
  record("later", "ready-0",
         envelope(Json::array({Json{{"result", Json::array({Json{{"id", "b1"}}})}}})));
  record("later", "get-b1",
         envelope(Json::array({Json{{"result", Json::array({Json{{"items", Json::array()}}})}}})));
  EXPECT_EQ(dumps(collect(std::string("harbortea.example"), dir / "later")),
            R"({"collected": {"grid": 0, "listings": 1}, "pending": 0})");
  Json after = file("harbortea.example", "listings.json");
  // An answer without a business still settles the location: answered turns true while the profile
  // stays null.
  EXPECT_EQ(after["locations"][1]["answered"], true);
  EXPECT_EQ(after["locations"][1]["profile"], nullptr);
  EXPECT_EQ(after["pending"], 0);
}

TEST_F(LocalRuns, TheCapPricesTheNextCallAtTheDearestSoFar) {
  for (int i = 0; i < 4; ++i) record("cap", "c" + std::to_string(i), envelope(Json::array(), 0.6));
  // A paid call goes ahead only if the amount spent plus the dearest call so far fits the cap. The
  // third call sees 1.2 + 0.6 = 1.8 and passes; the fourth would make 1.8 + 0.6 = 2.4, over 2.
  local::Run R(2, dir / "cap");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(R.call("c" + std::to_string(i), "x/live")) << i;
  EXPECT_FALSE(R.call("c3", "x/live"));
  EXPECT_TRUE(R.call("c3", "x/tasks_ready", std::nullopt, false, true));  // unpaid calls go on
  ASSERT_EQ(R.errors.size(), 1u);
  EXPECT_EQ(R.errors[0], "c3: not asked, Zelto stopped at your cap ($2.00)");
  // The unpaid call skips the cap check, but the cost its answer states is still added: 4 times
  // 0.6 is 2.4.
  EXPECT_NEAR(R.spent, 2.4, 1e-9);

  // With a cap below zero even the first call is refused, before anything has been spent.
  local::Run Q(-1, dir / "cap");
  EXPECT_FALSE(Q.call("c0", "x/live", std::nullopt, true, true));
  EXPECT_EQ(Q.errors.size(), 1u);  // the cap line stands even when quiet
  // A cap of 0 still lets the first call through, since nothing has been spent and no price is
  // known yet. It fails only because no answer is recorded under that name.
  local::Run M(0, dir / "cap");
  EXPECT_FALSE(M.call("missing", "x/live"));
  EXPECT_EQ(M.errors.back(), "missing: DataForSEO did not answer");
  // This answer is recorded after M was made and is still found, so files are read at the time of
  // the call. The error line is cut to 200 code points.
  record("cap", "refused", Json{{"status_code", 40501}, {"status_message", std::string(300, 'm')}});
  EXPECT_FALSE(M.call("refused", "x/live"));
  EXPECT_EQ(code_points(M.errors.back()), 200u);
}

TEST_F(LocalRuns, LiveRunsNeedALoginAndPaidCalls) {
  // The inner handler checks the message and throws again, because EXPECT_THROW checks only the
  // type.
  EXPECT_THROW(
      {
        try {
          local::Run R(2);
        } catch (const LocalError& e) {
          EXPECT_STREQ(e.what(),
                       "DataForSEO is not connected: add your login in Settings \u203a Connections "
                       "\u203a SEO Data");
          throw;
        }
      },
      LocalError);
  setenv("ZELTO_NO_PAID", "0", 1);
  EXPECT_THROW(local::Run(2), LocalError);
  local::Run replay(2, dir);  // a replayed run ignores both
  unsetenv("ZELTO_NO_PAID");
}

}  // namespace
}  // namespace zelto::local
