// One log analysis from its run folder and log to logs.json.
#include <cstdio>
#include <fstream>

#include "analysis.h"
#include "core/errors.h"

namespace zelto::logs {
namespace {

void print_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void write_record(const std::filesystem::path& run, const Json& record) {
  auto path = run / "logs.json";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << dumps(record, {.compact = true});
  out.close();
  if (!out)
    throw FileError("The log analysis could not write " + path.string() +
                    "; check the crawl folder's free space and permissions.");
}

}  // namespace

Json analyse(const std::filesystem::path& run, const std::filesystem::path& log,
             const AnalysisOptions& options) {
  AnalysisOptions o = options;
  if (!o.say) o.say = print_line;
  Reading reading = read_log(run, log, o);
  Figures figures = count_rows(reading);
  Json record = build_record(run, log, reading, figures, o.use_dns);
  write_record(run, record);
  return summary_of(record);
}

}  // namespace zelto::logs
