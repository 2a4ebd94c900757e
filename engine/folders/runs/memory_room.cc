// The memory free for this process: the system's available memory, and
// inside a memory limit (a container, a systemd unit with MemoryMax=, a
// limited session) what the limit leaves, whichever is less.
#include "memory_room.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zelto::runs {
namespace {

namespace fs = std::filesystem;

// The files of each hierarchy: the limit, the use, and in memory.stat the
// file cache the kernel takes back first (v1's total_ counts the group's
// descendants too, as its usage does).
struct Hierarchy {
  const char* limit;
  const char* usage;
  const char* inactive_file;
};
constexpr Hierarchy kV2 = {"memory.max", "memory.current", "inactive_file"};
constexpr Hierarchy kV1 = {"memory.limit_in_bytes", "memory.usage_in_bytes", "total_inactive_file"};
// A v1 limit this high is no limit (the page counter's largest value).
constexpr double kNoLimit = 1e18;

fs::path root_of(const char* variable, const char* otherwise) {
  const char* set = std::getenv(variable);
  return set && *set ? fs::path(set) : fs::path(otherwise);
}

// The first whole number of a file ("max" and an unreadable file: none).
std::optional<double> number_in(const fs::path& file) {
  std::ifstream in(file);
  double value = 0;
  if (!(in >> value)) return std::nullopt;
  return value;
}

// A named figure of a file of "name value" lines (meminfo, memory.stat).
std::optional<double> figure_in(const fs::path& file, const std::string& wanted) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name;
    double value = 0;
    if (!(words >> name >> value)) continue;
    if (!name.empty() && name.back() == ':') name.pop_back();
    if (name == wanted) return value;
  }
  return std::nullopt;
}

// What the groups' limits leave and the tightest limit itself, each none
// while no group has a limit.
struct Bound {
  std::optional<double> left, limit;

  void take(const Bound& other) {
    if (other.left) left = std::min(left.value_or(*other.left), *other.left);
    if (other.limit) limit = std::min(limit.value_or(*other.limit), *other.limit);
  }
};

// What a group's limit leaves, and the limit; none when it has no limit.
Bound bound_of(const fs::path& group, const Hierarchy& h) {
  const auto limit = number_in(group / h.limit);
  if (!limit || *limit >= kNoLimit) return {};
  const double used = number_in(group / h.usage).value_or(*limit);
  const double cache = figure_in(group / "memory.stat", h.inactive_file).value_or(0);
  return {std::max(0.0, *limit - std::max(0.0, used - cache)), *limit};
}

// The tightest bound of the group and each of its ancestors up to the root.
Bound tightest_from(const fs::path& root, const std::string& path, const Hierarchy& h) {
  std::vector<std::string> parts;
  std::istringstream steps(path);
  for (std::string part; std::getline(steps, part, '/');) {
    if (part.empty() || part == ".") continue;
    if (part == "..") return {};
    parts.push_back(part);
  }
  Bound bound;
  fs::path group = root;
  for (std::size_t depth = 0;; ++depth) {
    bound.take(bound_of(group, h));
    if (depth == parts.size()) break;
    group /= parts[depth];
  }
  return bound;
}

// Whether a v1 line's controllers ("cpu,cpuacct", "memory") name memory.
bool names_memory(const std::string& controllers) {
  std::istringstream names(controllers);
  for (std::string name; std::getline(names, name, ',');)
    if (name == "memory") return true;
  return false;
}

// The bound the control groups of this process set, from its cgroup file
// ("0::/path" for v2, "4:memory:/path" for v1's memory controller).
Bound group_bound(const fs::path& proc, const fs::path& cgroups) {
  std::ifstream in(proc / "self" / "cgroup");
  std::string line;
  Bound bound;
  while (std::getline(in, line)) {
    const auto first = line.find(':');
    const auto second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string id = line.substr(0, first);
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (id == "0" && controllers.empty()) {
      bound.take(tightest_from(cgroups, path, kV2));
    } else if (names_memory(controllers)) {
      bound.take(tightest_from(cgroups / "memory", path, kV1));
    }
  }
  return bound;
}

// The smaller of a figure of meminfo (in kB) and the groups' own, in bytes.
double least_of(const char* figure, std::optional<double> Bound::*member) {
  const fs::path proc = root_of(kProcRootVariable, "/proc");
  const auto system = figure_in(proc / "meminfo", figure);
  const auto group = group_bound(proc, root_of(kCgroupRootVariable, "/sys/fs/cgroup")).*member;
  if (system && group) return std::min(*system * 1024, *group);
  if (system) return *system * 1024;
  return group.value_or(0);
}

}  // namespace

double memory_room() {
  return least_of("MemAvailable", &Bound::left);
}

double memory_total() {
  return least_of("MemTotal", &Bound::limit);
}

}  // namespace zelto::runs
