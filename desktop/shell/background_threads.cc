/*
 * Sends engine requests from two detached threads: one sends a single migrate, the other sleeps a
 * cycle, reads the follow-live file afresh and sends a follow tick when due. No outcome is
 * reported back.
 */
#include "background_threads.h"

#include <fstream>
#include <iterator>
#include <thread>

#include "core/text.h"

namespace zelto::shell {

bool follow_due(const std::optional<std::filesystem::path>& data, bool crawling) {
  if (!data) return true;
  std::ifstream in(*data / "follow-live", std::ios::binary);
  if (!in) return false;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || text.size() < 4 || !is_valid_utf8(text)) return false;
  // Only the first four bytes count, so "live" with a newline still ticks; "wait" ticks only
  // during a crawl.
  std::string_view head(text.data(), 4);
  if (head == "live") return true;
  if (head == "wait") return crawling;
  return false;
}

void run_quietly(const BridgeFn& bridge, Words words) {
  // An exception that left a detached thread's function would end the whole program.
  try {
    collect(spawn(bridge(std::move(words))));
  } catch (const std::exception&) {
  }
}

void follow_loop(BridgeFn bridge, std::function<std::optional<std::filesystem::path>()> data,
                 const std::atomic<bool>& crawling, std::chrono::milliseconds cycle) {
  for (;;) {
    std::this_thread::sleep_for(cycle);
    if (follow_due(data(), crawling.load())) run_quietly(bridge, {"follow", "tick"});
  }
}

void start_background_threads(BridgeFn bridge,
                              std::function<std::optional<std::filesystem::path>()> data,
                              const std::atomic<bool>& crawling) {
  std::thread([bridge] { run_quietly(bridge, {"migrate"}); }).detach();
  // The flag is captured by reference and this loop never returns, so it must outlive the thread.
  std::thread([bridge, data, &crawling] { follow_loop(bridge, data, crawling); }).detach();
}

}  // namespace zelto::shell
