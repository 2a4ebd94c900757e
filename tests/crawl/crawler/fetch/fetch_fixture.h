// Shared pieces of the fetcher tests: a loop clock that skips its sleeps,
// captured progress lines, and a clean crawl identity per test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/http_async.h"
#include "crawl/crawler/crawler.h"
#include "crawl/crawler/net/fetch_limits.h"
#include "crawl/crawler/net/fetcher.h"
#include "crawl/crawler/net/online.h"
#include "crawl/crawler/net/site_probes.h"
#include "crawl/crawler/net/site_requests.h"

namespace zelto::crawl::test {

// A clock that only moves when the loop sleeps, so minutes of waiting
// cost no real time.
struct FakeTime {
  double t = 1000;
  double slept = 0;
  http::Timing timing() {
    return {[this] { return t; },
            [this](double s) {
              if (s > 0) {
                t += s;
                slept += s;
              }
            }};
  }
};

class FetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    crawl_identity() = Identity{};
    crawl_identity().ua = user_agent_text();
    tls_state() = TlsState{};
    site_clock() = 0;
  }
  void TearDown() override {
    crawl_identity() = Identity{};
    crawl_identity().ua = user_agent_text();
  }
  // Lines a fetcher says, kept instead of printed.
  void capture(Fetcher& f) {
    f.say = [this](std::string_view line) { lines.emplace_back(line); };
  }
  std::vector<std::string> tagged(std::string_view tag) const {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.rfind(std::string(tag) + "\t", 0) == 0) out.push_back(l);
    return out;
  }
  std::vector<std::string> lines;
};

}  // namespace zelto::crawl::test
