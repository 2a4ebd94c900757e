// The learned prices: the newest 20 costs DataForSEO stated per price kind,
// kept in the data folder for the estimate.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/errors.h"
#include "core/files.h"
#include "core/numbers.h"
#include "dataforseo.h"
#include "folders/paths/paths.h"

namespace zelto::dataforseo {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t KEPT = 20;  // costs per kind
constexpr int COST_DECIMALS = 6;

// An exclusive lock on a file beside the prices, held while it lives.
class Lock {
 public:
  explicit Lock(const fs::path& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ < 0) throw_unwritable(path);
    ::flock(fd_, LOCK_EX);
  }
  ~Lock() { ::close(fd_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  [[noreturn]] static void throw_unwritable(const fs::path& path) {
    throw Error("Zelto could not keep the prices DataForSEO stated in " +
                path.parent_path().string() + " (" + std::strerror(errno) +
                "); the next estimates use the listed prices until a run can write there.");
  }

 private:
  int fd_;
};

Json merged(Json file, const CostRecord& seen) {
  if (!file.is_object()) file = Json::object();
  for (const auto& [kind, list] : seen) {
    Json kept = file.contains(kind) && file[kind].is_array() ? file[kind] : Json::array();
    for (double c : list) kept.push_back(round_half_even(c, COST_DECIMALS));
    if (kept.size() > KEPT) kept.erase(kept.begin(), kept.end() - static_cast<long>(KEPT));
    file[kind] = kept;
  }
  return file;
}

}  // namespace

std::string dfs_costs_file() {
  return (fs::path(paths::data_dir()) / "dataforseo-costs.json").string();
}

Json learned_prices() {
  try {
    Json j = loads(read_file(dfs_costs_file()));
    return j.is_object() ? j : Json::object();
  } catch (const std::exception&) {
    return Json::object();
  }
}

void dfs_costs_keep(const CostRecord& seen) {
  if (seen.empty()) return;
  fs::path file = dfs_costs_file();
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    errno = ec.value();
    Lock::throw_unwritable(file);
  }
  Lock lock(fs::path(file.string() + ".lock"));
  try {
    write_atomic(file, dumps(merged(learned_prices(), seen)));
  } catch (const Error&) {
    Lock::throw_unwritable(file);
  }
}

std::optional<double> unit_price(const Json& learned, std::string_view kind, std::string* source) {
  auto k = learned.find(std::string(kind));
  if (k != learned.end() && k->is_array() && !k->empty()) {
    std::vector<double> sorted;
    for (const auto& v : *k) {
      if (v.is_number()) sorted.push_back(v.get<double>());
    }
    if (!sorted.empty()) {
      std::sort(sorted.begin(), sorted.end());
      if (source)
        *source = "your last " + std::to_string(sorted.size()) +
                  (sorted.size() == 1 ? " call" : " calls");
      return sorted[sorted.size() / 2];
    }
  }
  if (auto l = list_price(kind)) {
    if (source)
      *source = "DataForSEO's price list, read " + std::string(DFS_LIST_READ) + ": " +
                std::string(l->covers);
    return l->price;
  }
  if (source) *source = "no price yet";
  return std::nullopt;
}

}  // namespace zelto::dataforseo
