// The live control file: a running crawl reads control.jsonl in its run
// folder between batches and applies each new line (exclude a pattern,
// sample the images, skip a kind of file) to its options and its queue.
// Lines written before the crawl started are never applied: a resumed
// crawl gets earlier choices back from its stored options instead.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "../store/store.h"
#include "core/json.h"
#include "core/regex.h"

namespace zelto::crawl {

// The crawl's add: offers a URL to the queue (url, kind, depth, src).
using AddFn =
    std::function<void(const std::string&, const std::string&, long long, const std::string&)>;

class LiveControls {
 public:
  // Starts reading at the file's present size (0 when it does not exist).
  LiveControls(Store& st, std::filesystem::path ctl_file, std::string root_host, AddFn add);

  // Applies every line appended since the last call; prints "@CTL" lines.
  void apply_controls();

  std::uintmax_t pos() const { return pos_; }

 private:
  void apply_line(const std::string& line);
  void exclude(const std::string& pattern_text);
  void skip(const std::string& kind);
  void sample(long long n);
  std::int64_t leave_out(const std::vector<std::string>& kinds, const std::string& why,
                         const std::string& what, const Regex& test);
  void record_change(const std::string& what_do, const Json& value, std::int64_t skipped,
                     std::int64_t back, bool with_back);

  Store& st_;
  std::filesystem::path file_;
  std::string root_host_;
  AddFn add_;
  std::uintmax_t pos_ = 0;
};

}  // namespace zelto::crawl
