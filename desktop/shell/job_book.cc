#include "job_book.h"

namespace zelto::shell {

using Json = nlohmann::json;

std::int64_t wall_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void JobBook::begin(std::uint64_t id, const std::string& kind,
                    const std::vector<std::string>& args) {
  std::lock_guard<std::mutex> hold(lock_);
  Entry& e = running_[id];
  e.id = id;
  e.kind = kind;
  e.args = args;
  e.started = wall_ms();
}

std::uint64_t JobBook::line(std::uint64_t id, const std::string& text) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = running_.find(id);
  if (it == running_.end()) return 0;
  Entry& e = it->second;
  if (e.lines.size() < kKeptLines) e.lines.push_back(text);
  return e.count++;
}

void JobBook::end(std::uint64_t id, const std::string& end_json) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = running_.find(id);
  if (it == running_.end()) return;
  Entry e = std::move(it->second);
  running_.erase(it);
  e.end = end_json;
  e.ended = wall_ms();
  ended_.push_back(std::move(e));
  while (ended_.size() > kKeptEnds) ended_.pop_front();
}

void JobBook::page_lost(const std::string& reason, std::int64_t at_ms) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!lost_) lost_ = {reason, at_ms};
}

Json JobBook::entry_json(const Entry& e) {
  Json end = e.end ? Json::parse(*e.end, nullptr, false) : Json();
  if (end.is_discarded()) end = Json();
  return {{"id", e.id},       {"kind", e.kind},   {"args", e.args}, {"started", e.started},
          {"count", e.count}, {"lines", e.lines}, {"end", end}};
}

Json JobBook::held() {
  std::lock_guard<std::mutex> hold(lock_);
  Json jobs = Json::array();
  for (const auto& [id, e] : running_) jobs.push_back(entry_json(e));
  Json lost;
  if (lost_) {
    lost = {{"reason", lost_->first}, {"at", lost_->second}};
    for (const Entry& e : ended_)
      if (e.ended >= lost_->second) jobs.push_back(entry_json(e));
    lost_.reset();
  }
  return {{"lost", lost}, {"jobs", jobs}};
}

}  // namespace zelto::shell
