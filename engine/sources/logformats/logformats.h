// Server access logs read into one uniform record. `records` walks a file,
// a folder, a gzip file or a zip archive and hands out one Record per line
// that a known format reads: Apache/Nginx combined, Amazon load balancer,
// W3C extended (IIS, CloudFront), JSON objects or arrays, and CSV/TSV with
// a header naming the address and user-agent columns.
//
//   Stats stats;
//   Records reader("/var/log/nginx", stats);
//   Record r;
//   while (reader.next(r)) use(r);
//   said(stats);   // "Apache or Nginx combined (1,200 lines)"
//
// Memory stays bounded however long the log: lines are read one at a time
// (a line past kMaxLine bytes is counted as bad and skipped without being
// held), gzip and zip members are inflated as read, and a source that is
// one JSON array is read one element at a time (an element past kMaxLine
// bytes counted as bad and skipped).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/json.h"

namespace zelto::logformats {

inline constexpr std::size_t kMaxLine = 1 << 20;  // 1 MiB

// One request. `time` is seconds since the epoch; a record handed out by
// `records` always has one.
struct Record {
  std::string ip;
  std::optional<double> time;
  std::string path;
  std::int64_t status = 0;
  std::string ua;
  std::string host;
  std::string request;
};

// Filled while a reading runs; several readings may share one.
struct Stats {
  std::int64_t lines = 0;     // lines met
  std::int64_t bad = 0;       // of those, the ones that gave no record
  std::int64_t too_long = 0;  // of the bad ones, those past kMaxLine, never read
  // Records per format key, in the order the keys first appeared.
  std::vector<std::pair<std::string, std::int64_t>> formats;
  std::vector<std::string> files;  // every source read, in reading order
  // A sentence for each source skipped or cut short while it was read, in reading order.
  std::vector<std::string> notes;

  void add_format(std::string_view key);
  std::int64_t count(std::string_view key) const;
};

// A log that cannot be opened or read, with a sentence saying which and why.
class LogError : public Error {
 public:
  using Error::Error;
};

// ---- field values ----
// The path with its query, and the host of an absolute URL (lower-cased).
// A request line gives its target. Throws Error for a URL whose host
// brackets do not pair up.
std::pair<std::string, std::string> split_url(std::string_view value);
// The same into `path` and `host`, reusing their buffers.
void split_url_into(std::string_view value, std::string& path, std::string& host);
std::pair<std::string, std::string> split_url_value(const Json& value);
// The bare client address: brackets, a port and a forwarded list removed.
std::string bare_ip(std::string_view value);
std::string bare_ip_value(const Json& value);
// Seconds since the epoch from Unix seconds, milliseconds, nanoseconds, the
// web server's "02/Jan/2024:03:04:05 +0100" or ISO 8601; no value when the
// text reads as none of them.
std::optional<double> when(std::string_view value);
std::optional<double> when_value(const Json& value);

// ---- objects, W3C lines ----
// The record of one JSON object or CSV row, or none when it lacks address,
// URL, status or user agent.
std::optional<Record> from_obj(const Json& object);
// The record of one W3C extended line under its lower-cased field names.
std::optional<Record> w3c(const std::vector<std::string>& fields, std::string_view raw);
// The lower-cased source names accepted for a field ("ip", "ua", …).
const std::vector<std::string>& low_names(std::string_view field);

// ---- reading ----
class LineSource;

// One source of a log path: its name and its text, line by line.
struct Source {
  std::string name;
  std::unique_ptr<LineSource> text;
  Source();
  Source(std::string name, std::unique_ptr<LineSource> text);
  Source(Source&&) noexcept;
  Source& operator=(Source&&) noexcept;
  ~Source();
};

// The sources under a path, one at a time, in a fixed order.
class Opened {
 public:
  // What is skipped in a folder (a FIFO, a link out of it, a file that
  // cannot be read) is told in `notes`; in one file it is a LogError. A
  // plain file that ends before the size it had when opened is told too.
  explicit Opened(std::filesystem::path path, std::vector<std::string>* notes = nullptr);
  ~Opened();
  Opened(Opened&&) noexcept;
  // The next source, or false when there are no more. Throws LogError.
  bool next(Source& out);
  // True when the path is a folder, whose sources are skipped with a note
  // when they cannot be read.
  bool in_folder() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The records of every line of every source under `path`. Nothing is opened
// before the first next(). Throws LogError when a source cannot be read.
class Records {
 public:
  Records(std::filesystem::path path, Stats& stats);
  ~Records();
  bool next(Record& out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The formats found, in words: "Apache or Nginx combined (1,200 lines), …".
std::string said(const Stats& stats);

// A record as a JSON object with its seven fields.
Json record_json(const Record& record);

}  // namespace zelto::logformats
