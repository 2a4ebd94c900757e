// The progress reporter: checks_progress.json replaced whole, and "@CHK" lines.
#include <cstdio>
#include <fstream>
#include <system_error>

#include "core/clock.h"
#include "driver.h"

namespace zelto::checks {

namespace fs = std::filesystem;

namespace {

// The smallest gap, in the clock's units, between unforced reports: after one at 10.0, a call at
// 11.4 writes nothing and one at 11.5 writes.
constexpr double kMinInterval = 1.5;

std::string compact(const Json& j) {
  return dumps(j, {.compact = true});
}

// Never fails: a file that cannot be written keeps its old version.
void write_file(const fs::path& file, const std::string& text) {
  // The temporary file sits beside the target, so the rename stays within one directory and a
  // reader finds the old text or the new, not half of it.
  fs::path tmp = file;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out << text;
    out.close();
    // Checked again after close, since buffered text may fail to reach the disk only then;
    // returning here skips the rename.
    if (!out) return;
  }
  std::error_code ec;
  fs::rename(tmp, file, ec);
}

}  // namespace

Progress::Progress(fs::path run, Json tree, std::function<double()> clock)
    : tree_(std::move(tree)), record_(Json{{"st", "start"}}), clock_(std::move(clock)) {
  if (!run.empty()) file_ = run / "checks_progress.json";
  if (!clock_) clock_ = [] { return now(); };
}

// Fields are merged before the interval is tested, so what a silent call brought still appears in
// the next report.
void Progress::operator()(bool force, const Json& fields) {
  for (const auto& [k, v] : fields.items()) record_[k] = v;
  double t = clock_();
  if (!force && t - last_ < kMinInterval) return;
  last_ = t;
  ++written_;
  Json out = record_;
  out.erase("at");
  out["at"] = t;
  if (!file_.empty()) {
    Json with_tree = out;
    with_tree["tree"] = tree_;
    write_file(file_, compact(with_tree));
  }
  Json line = out;
  // The file is replaced whole and needs the tree each time; the stream carries it in the first
  // line and in those whose "st" is "done".
  if (written_ == 1 || record_.value("st", "") == "done") line["tree"] = tree_;
  std::string text = "@CHK\t" + compact(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace zelto::checks
