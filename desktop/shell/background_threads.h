// The two threads started with the program: the one-time "migrate" request
// and the follow thread, which runs "follow tick" every 30 seconds while
// the data folder's follow-live file says "live".
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "engine_request.h"

namespace zelto::shell {

// Whether this cycle ticks. No data folder: always.
bool follow_due(const std::optional<std::filesystem::path>& data, bool crawling);

// Runs the engine words to their end, ignoring every outcome.
void run_quietly(const BridgeFn& bridge, Words words);

// Never returns: sleep, then tick when due.
[[noreturn]] void follow_loop(BridgeFn bridge,
                              std::function<std::optional<std::filesystem::path>()> data,
                              const std::atomic<bool>& crawling,
                              std::chrono::milliseconds cycle = std::chrono::seconds(30));

// Starts the migration thread, then the follow thread, both detached.
void start_background_threads(BridgeFn bridge,
                              std::function<std::optional<std::filesystem::path>()> data,
                              const std::atomic<bool>& crawling);

}  // namespace zelto::shell
