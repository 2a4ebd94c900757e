// A batch of calls on a fixed number of worker threads: every item handed
// over at once, the results in the order of the items whatever order the
// calls finish in, and the caller waiting for the whole batch. An error
// raised by a call is raised again when the results are taken; the items
// not started by then are dropped.
#pragma once

#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace zelto::market {

template <typename Item, typename Fn>
auto in_pool(const std::vector<Item>& items, std::size_t workers, Fn fn)
    -> std::vector<decltype(fn(items[0]))> {
  using Out = decltype(fn(items[0]));
  std::vector<Out> out(items.size());
  std::vector<std::exception_ptr> failed(items.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> broken{false};
  auto work = [&] {
    while (!broken.load()) {
      std::size_t i = next.fetch_add(1);
      if (i >= items.size()) return;
      try {
        out[i] = fn(items[i]);
      } catch (...) {
        failed[i] = std::current_exception();
        broken.store(true);
      }
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t w = 0; w < std::min(workers, items.size()); ++w) threads.emplace_back(work);
  for (auto& t : threads) t.join();
  for (const auto& f : failed)
    if (f) std::rethrow_exception(f);
  return out;
}

}  // namespace zelto::market
