// The most memory a job takes while it runs: its processes and those they
// start (the browser program, Chrome) measured together every second on a
// thread of its own, from the moment the watch is made.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace zelto::bridge {

class MemoryWatch {
 public:
  MemoryWatch();
  ~MemoryWatch();
  MemoryWatch(const MemoryWatch&) = delete;
  MemoryWatch& operator=(const MemoryWatch&) = delete;

  // The most the job took so far, in MB: the largest of the measures, and
  // never less than this process's own peak and its largest child's
  // together, as the system counts them.
  long long peak_mb();

 private:
  void measure();

  std::mutex mutex_;
  std::condition_variable wake_;
  bool ending_ = false;
  long long peak_mb_ = 0;
  std::thread thread_;
};

}  // namespace zelto::bridge
