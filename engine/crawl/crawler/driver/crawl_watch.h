// The crawl's watch thread: it stops a crawl safely (through the crawl's
// normal finish, so it can be resumed) when the crawl module is replaced
// on disk (an update was installed under the running crawl), or when the
// process that the crawl is tied to has gone.
//
// A crawl is tied to a process only when its starter names one in
// ZELTO_PARENT_PID; crawls deliberately left running (the window quit with
// "keep running", crawls the MCP server starts detached) are started
// without it and go on whatever happens to their starter.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace zelto::crawl {

class CrawlWatch {
 public:
  // Seconds between two looks.
  static constexpr double EVERY = 2.0;

  CrawlWatch();
  ~CrawlWatch();
  CrawlWatch(const CrawlWatch&) = delete;
  CrawlWatch& operator=(const CrawlWatch&) = delete;

  bool tripped() const { return tripped_.load(); }
  // The start of the `stopped` sentence for the reason it tripped.
  std::string reason() const;
  void stop();

 private:
  void loop();

  std::atomic<bool> tripped_{false};
  std::atomic<bool> ending_{false};
  std::atomic<int> why_{0};
  std::thread thread_;
};

}  // namespace zelto::crawl
