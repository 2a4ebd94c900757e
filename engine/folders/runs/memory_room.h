// The memory a reader started now may still take on this computer.
#pragma once

namespace zelto::runs {

// Where the system's own files are read from: the process files (/proc)
// and the control groups' tree (/sys/fs/cgroup). Each is a setting, so a
// test can plant a tree of its own in a temporary folder.
inline constexpr const char* kProcRootVariable = "ZELTO_PROC_ROOT";
inline constexpr const char* kCgroupRootVariable = "ZELTO_CGROUP_ROOT";

// The memory free for this process, in bytes: the smaller of what the
// system has available (MemAvailable of meminfo) and what the memory limit
// of each control group holding it leaves (the limit less what the group
// uses, its inactive file cache counted as free, as the kernel counts it
// in MemAvailable), the tightest of the group and its ancestors, in
// cgroup v2 (memory.max, memory.current) and v1 (memory.limit_in_bytes,
// memory.usage_in_bytes). 0 when nothing tells.
double memory_room();

// The memory this process may hold at most, in bytes: the smaller of the
// system's (MemTotal) and the tightest memory limit of its control groups.
// 0 when nothing tells.
double memory_total();

}  // namespace zelto::runs
