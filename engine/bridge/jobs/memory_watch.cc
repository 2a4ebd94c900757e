// The memory watch of a crawl job (memory_watch.h).
#include "memory_watch.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "running_jobs.h"

namespace zelto::bridge {

namespace {

constexpr auto EVERY = std::chrono::seconds(1);

// The peak resident memory the system kept of this process and of the
// largest of the processes it waited for (ru_maxrss, in KB), in MB: the
// checks process of a short crawl may come and go between two measures.
long long counted_peak_mb() {
  struct rusage self {
  }, children{};
  if (::getrusage(RUSAGE_SELF, &self) != 0) return 0;
  if (::getrusage(RUSAGE_CHILDREN, &children) != 0) children.ru_maxrss = 0;
  return (self.ru_maxrss + children.ru_maxrss) / 1024;
}

}  // namespace

MemoryWatch::MemoryWatch() {
  measure();
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, EVERY, [this] { return ending_; })) {
      lock.unlock();
      measure();
      lock.lock();
    }
  });
}

MemoryWatch::~MemoryWatch() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void MemoryWatch::measure() {
  // The job's group counts only when the job leads it: a job started
  // inside another program's group (a test's) shares that group.
  const pid_t self = ::getpid();
  const long long now = job_memory_mb(self, ::getpgrp() == self ? self : 0);
  std::lock_guard lock(mutex_);
  peak_mb_ = std::max(peak_mb_, now);
}

long long MemoryWatch::peak_mb() {
  measure();
  std::lock_guard lock(mutex_);
  return std::max(peak_mb_, counted_peak_mb());
}

}  // namespace zelto::bridge
