// The pacer: one gap per host key (the network location exactly as written),
// measured from one release to the next, so time spent on the network counts
// toward the next gap.
#include <chrono>
#include <thread>

#include "after_crawl.h"
#include "core/url_split.h"

namespace zelto::fetch {

Clock real_clock() {
  return {
      [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
      },
      [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }};
}

Polite::Polite(double rps, Clock clock) : clock_(std::move(clock)) {
  if (!(rps > 0)) {
    throw Error("The request rate must be above 0 requests per second; " + std::to_string(rps) +
                " would never pace the requests.");
  }
  gap = 1.0 / rps;
}

void Polite::wait(const std::string& url) {
  const std::string key = url_split(url).netloc;
  auto it = last.find(key);
  // A host seen for the first time is not waited for.
  if (it != last.end()) {
    double w = it->second + gap - clock_.now();
    if (w > 0) clock_.sleep(w);
  }
  last[key] = clock_.now();
}

}  // namespace zelto::fetch
