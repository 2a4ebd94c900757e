// A crawl stopped while it fetches its images, through the real engine
// host: every page is fetched, images are left, and the crawl's entry
// counts those images as the URLs left (what Resume and the Crawl menu say
// it fetches) and reads as stopped with URLs to resume, not as done; the
// HTML pages its URL limit counts leave none.
#include <gtest/gtest.h>
#include <signal.h>

#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine_process.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

constexpr int IMAGES = 12;

// The image requests held until the test lets them go.
struct ImageGate {
  std::mutex mu;
  std::condition_variable cv;
  bool held = true;
  int arrived = 0;

  void pass(const testkit::RecordedRequest& r) {
    if (!r.path().ends_with(".png")) return;
    std::unique_lock lock(mu);
    ++arrived;
    cv.notify_all();
    cv.wait(lock, [&] { return !held; });
  }
  bool wait_arrival() {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, 240s, [&] { return arrived > 0; });
  }
  void open() {
    std::lock_guard lock(mu);
    held = false;
    cv.notify_all();
  }
};

Json result_of(const std::string& out) {
  auto at = out.rfind("RESULT ");
  return at == std::string::npos ? Json() : Json::parse(out.substr(at + 7));
}

TEST(ImagesLeft, AreTheURLsLeftOfACrawlStoppedAmongThem) {
  ImageGate gate;
  testkit::FixtureServer site(
      testkit::ServerOptions{.before = [&](const testkit::RecordedRequest& r) { gate.pass(r); }});
  std::string images;
  for (int i = 0; i < IMAGES; ++i) images += "<img src='/i" + std::to_string(i) + ".png' alt=''>";
  site.answer("/", testkit::Answer::html("<title>Home</title><a href='/a'>a</a>" + images));
  site.answer("/a", testkit::Answer::html("<title>A</title><a href='/'>home</a>"));
  for (int i = 0; i < IMAGES; ++i) {
    site.answer("/i" + std::to_string(i) + ".png",
                testkit::Answer::with_status(200, "png").header("Content-Type", "image/png"));
  }
  Engine engine;
  auto job = engine.start({"crawl", site.url("/"), "--rps=100"});
  ASSERT_TRUE(gate.wait_arrival());
  job->signal(SIGTERM);
  gate.open();
  Answer stopped = job->finish(240s);
  ASSERT_EQ(stopped.status, 3) << stopped.err << stopped.out;
  const std::string run = result_of(stopped.out)["run"].get<std::string>();

  std::size_t asked = 0;
  for (const auto& r : site.requests()) asked += r.path().ends_with(".png") ? 1 : 0;
  ASSERT_LT(asked, static_cast<std::size_t>(IMAGES)) << "the stop left images unasked";
  Json entry;
  for (const Json& s : Json::parse(engine.run({"sites"}).out)) {
    for (const Json& c : s["crawls"])
      if (c["run"] == run) entry = c;
  }
  ASSERT_TRUE(entry.is_object()) << run;
  EXPECT_EQ(entry["state"], "stopped") << entry.dump();
  EXPECT_EQ(entry["limit_pages"]["left"], 0) << "every page was fetched: " << entry.dump();
  const long long left = entry["left"].get<long long>();
  EXPECT_GE(left, IMAGES - static_cast<long long>(asked)) << entry.dump();
  // Only resources are left: as many as its steps count queued (the images,
  // and the /favicon.ico the crawl asks for on its own).
  EXPECT_EQ(left, entry["steps"]["rq"].get<long long>()) << entry.dump();
}

}  // namespace
}  // namespace zelto::testing
