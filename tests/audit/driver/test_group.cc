// A check group for the driver's tests: one check per outcome form.
//   TG-001  check_pages: title containing "Bad" is a finding; a title
//           "Boom" makes the predicate throw (page not checkable)
//   TG-002  check_scan: a robots meta that lands outside the head
//   TG-003  Later over a collection filled in the page pass
//   TG-004  check_items, immediate
//   TG-005  a review answer on pages whose title has "Maybe"
//   TG-006  needs_headers (the test crawl keeps headers for no page)
//   D12     answered though not in EXPECT: kept
//   XX-999  not in EXPECT: left out, and said
// ZELTO_TEST_GROUP_SLOW (milliseconds) slows each page of TG-001 down;
// ZELTO_TEST_GROUP_MARK names a file made when TG-001 begins its first page,
// so a test can signal the run while the page pass is under way.
// ZELTO_TEST_GROUP_THROW makes the Later of TG-003 throw in the site stage.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "audit/base/checks_base.h"

using namespace zelto::checks;

namespace {

std::vector<std::string> pages(Crawl& c) {
  return {c.html().begin(), c.html().end()};
}

void mark_started() {
  const char* mark = std::getenv("ZELTO_TEST_GROUP_MARK");
  if (!mark || !*mark) return;
  int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

void maybe_sleep() {
  mark_started();
  const char* slow = std::getenv("ZELTO_TEST_GROUP_SLOW");
  if (slow && *slow) std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(slow)));
}

Results run(Crawl& c) {
  Results r;
  auto all = pages(c);
  store(r, "TG-001", check_pages(c, all, [](const std::string&, const Doc* d) -> Answer {
          maybe_sleep();
          auto t = titles(*d);
          std::string title = t.empty() ? "" : t.front();
          if (title == "Boom") throw std::runtime_error("broken predicate");
          if (title.find("Bad") != std::string::npos) return "title says " + title;
          return {};
        }));
  store(r, "TG-002", check_scan(c, all, [](const std::string&, const Scan& s) -> Answer {
          auto places = s.landed(is_robots_meta);
          if (places.count("body")) return "robots meta after the head closed by " + s.closed_by;
          return {};
        }));
  auto sizes = c.collect<std::size_t>(
      [](const std::string&, const Doc* d) { return d ? titles(*d).size() : 0; }, all);
  std::string start = c.start();
  bool fail = std::getenv("ZELTO_TEST_GROUP_THROW") != nullptr;
  store(r, "TG-003",
        c.later(
            [sizes, start, fail]() -> Outcome {
              if (fail) throw std::runtime_error("the collection was lost");
              Final f;
              f.judged = static_cast<std::int64_t>(sizes->size());
              f.needs = "links";
              f.findings.push_back({start, std::to_string(sizes->size()) + " pages collected"});
              return f;
            },
            "links"));
  std::vector<std::string> items = {"a", "bb", "ccc"};
  store(r, "TG-004",
        check_items(
            items,
            [](const std::string& s) -> std::optional<Finding> {
              if (s.size() == 2) return Finding{"https://example.test/" + s, "two letters", {}};
              return std::nullopt;
            },
            "URLs"));
  store(r, "TG-005", check_pages(c, all, [](const std::string&, const Doc* d) -> Answer {
          auto t = titles(*d);
          if (!t.empty() && t.front().find("Maybe") != std::string::npos)
            return Answer::review("maybe");
          return {};
        }));
  store(r, "TG-006",
        needs_headers(
            c, all, [](const std::string&) -> Answer { return "never"; }, "response headers"));
  store(r, "D12", Final{{}, 1, 0, "raw HTML"});
  store(r, "XX-999", Final{{{"https://example.test/", "dropped", {}}}, 1, 0, ""});
  return r;
}

const Group kGroup{{{"TG-001", "bad title"},
                    {"TG-002", "robots meta"},
                    {"TG-003", "collected"},
                    {"TG-004", "two letters"},
                    {"TG-005", "maybe"},
                    {"TG-006", "headers"}},
                   {{"TG-002", "optional"}, {"TG-005", "review"}},
                   run};

}  // namespace

ZELTO_CHECK_GROUP(kGroup)
