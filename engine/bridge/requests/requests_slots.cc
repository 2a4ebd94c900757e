// "slots get [crawls at once]": whether another crawl may start now.
//   {"at_once": 2, "running": [{"run", "host", "by", "kind", "pgid", "mem_mb"}],
//    "free_slots": 1, "free_mb": 9120, "total_mb": 15890, "reserve_mb": 1589,
//    "need": {"off": 700, "on": 1500, "measured": {"off": 0, "on": 0}},
//    "critical": false}
// "running" lists the jobs that hold a crawl slot, whoever started them.
// "need" is the memory one more crawl needs, without and with a browser:
// the most the latest crawls on this computer took ("measured", 0 while
// none of that kind kept it), with a margin, else Zelto's own figure.
// Every admission of a crawl (the window's queue, the MCP server) reads it
// here. "free_mb" and "total_mb" are the room the window's memory check
// reads (folders/runs/memory_room.h): inside a memory limit (a container, a
// unit with MemoryMax=), what the limit leaves and the limit itself.
// The window passes its Crawls at Once setting; it is remembered in the data
// folder so callers that pass none (the MCP server) see the same number.
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "folders/runs/memory_room.h"
#include "folders/runs/runs.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"
#include "jobs/running_jobs.h"

namespace zelto::bridge {
namespace fs = std::filesystem;

namespace {

constexpr int AT_ONCE_DEFAULT = 2;
constexpr int AT_ONCE_MIN = 1;
constexpr int AT_ONCE_MAX = 4;
constexpr const char* SLOTS_FILE = "slots.json";

// Memory one crawl takes before any has been measured here, in MB.
constexpr long long NEED_OFF_MB = 700;  // plain fetching
constexpr long long NEED_ON_MB = 1500;  // with a browser rendering pages
// A measured need: the most of the latest crawls of its kind, a quarter
// more, rounded up to whole 10 MB.
constexpr int LATEST_CRAWLS = 5;
constexpr double NEED_MARGIN = 1.25;
constexpr long long NEED_STEP_MB = 10;
// Kept free for the computer: a tenth of its memory, at least 1 GB.
constexpr long long RESERVE_MIN_MB = 1024;
constexpr double RESERVE_SHARE = 0.10;
// Below this much free memory nothing new may start.
constexpr long long CRITICAL_MB = 512;

struct Memory {
  std::optional<long long> free_mb, total_mb;
};

constexpr double MB = 1024.0 * 1024.0;

// The room and the most this host may hold, in MB; a full group's room is
// 0, and neither is known when the system tells nothing.
Memory read_memory() {
  const double total = runs::memory_total();
  const double room = runs::memory_room();
  Memory m;
  if (total <= 0 && room <= 0) return m;
  m.free_mb = static_cast<long long>(room / MB);
  if (total > 0) m.total_mb = static_cast<long long>(total / MB);
  return m;
}

long long with_margin(long long measured) {
  const auto wanted = static_cast<long long>(std::ceil(measured * NEED_MARGIN));
  return (wanted + NEED_STEP_MB - 1) / NEED_STEP_MB * NEED_STEP_MB;
}

Json need_of(const fs::path& runs) {
  const runs::LatestPeaks measured = runs::latest_peaks(runs, LATEST_CRAWLS);
  return {{"off", measured.off > 0 ? with_margin(measured.off) : NEED_OFF_MB},
          {"on", measured.on > 0 ? with_margin(measured.on) : NEED_ON_MB},
          {"measured", {{"off", measured.off}, {"on", measured.on}}}};
}

int parse_at_once(const std::string& text) {
  std::size_t used = 0;
  long long n = 0;
  try {
    n = std::stoll(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size()) {
    throw UsageError(
        "The number of crawls at once must be a whole number from 1 to 4, not \"" + text + "\".",
        "usage: bridge slots get [crawls-at-once]");
  }
  return static_cast<int>(std::clamp<long long>(n, AT_ONCE_MIN, AT_ONCE_MAX));
}

int remembered_at_once(const fs::path& data) {
  std::string text;
  if (!try_read_file(data / SLOTS_FILE, text)) return AT_ONCE_DEFAULT;
  Json doc = try_parse_json(text);
  if (!doc.is_object() || !doc.contains("at_once") || !doc["at_once"].is_number_integer()) {
    return AT_ONCE_DEFAULT;
  }
  return static_cast<int>(
      std::clamp<long long>(doc["at_once"].get<long long>(), AT_ONCE_MIN, AT_ONCE_MAX));
}

void remember_at_once(const fs::path& data, int at_once) {
  std::error_code ec;
  if (!fs::is_directory(data, ec) || remembered_at_once(data) == at_once) return;
  try {
    write_atomic(data / SLOTS_FILE, dumps(Json{{"at_once", at_once}}) + "\n");
  } catch (const FileError&) {
    // Only a convenience for callers that pass no number.
  }
}

}  // namespace

std::string answer_slots(const Words& args, const std::string&) {
  action_of("slots", args, {"get"});
  EngineFolders folders = engine_folders();
  int at_once;
  if (args.size() > 1 && !args[1].empty()) {
    at_once = parse_at_once(args[1]);
    remember_at_once(folders.data, at_once);
  } else {
    at_once = remembered_at_once(folders.data);
  }

  Json running = Json::array();
  for (const RunningJob& job : running_jobs(folders.runs)) {
    auto slot = job.record.find("slot");
    if (slot == job.record.end() || !slot->is_boolean() || !slot->get<bool>()) continue;
    Json entry = running_entry(job);
    running.push_back({{"run", entry["run"]},
                       {"host", entry["host"]},
                       {"by", entry["by"]},
                       {"kind", entry["kind"]},
                       {"pgid", entry["pgid"]},
                       {"mem_mb", job_memory_mb(job.pid, job.pgid)}});
  }

  Memory memory = read_memory();
  long long reserve = RESERVE_MIN_MB;
  if (memory.total_mb) {
    reserve = std::max(reserve, static_cast<long long>(*memory.total_mb * RESERVE_SHARE));
  }
  Json answer = {
      {"at_once", at_once},
      {"running", running},
      {"free_slots", at_once - static_cast<long long>(running.size())},
      {"free_mb", memory.free_mb ? Json(*memory.free_mb) : Json(nullptr)},
      {"total_mb", memory.total_mb ? Json(*memory.total_mb) : Json(nullptr)},
      {"reserve_mb", reserve},
      {"need", need_of(folders.runs)},
      {"critical", memory.free_mb.has_value() && *memory.free_mb < CRITICAL_MB},
  };
  return dumps(answer);
}

}  // namespace zelto::bridge
