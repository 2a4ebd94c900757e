// Unpacking one level of archive: a gzip file (every member) or the largest
// table member of a zip archive. Both are inflated as streams and stopped as
// soon as they pass the size or ratio limit, so a small archive that claims
// gigabytes costs no more memory than the limit.
#include <zip.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "core/files.h"
#include "core/gzip.h"
#include "core/inflate_limits.h"
#include "core/text.h"
#include "core/zip_member.h"
#include "import.h"

namespace zelto::import {

namespace {

constexpr std::string_view kTableEndings[] = {".csv", ".tsv", ".txt", ".xlsx", ".xlsm"};
constexpr std::string_view kSkippedFolder = "__MACOSX";
constexpr std::size_t kChunk = 1 << 16;

std::string file_name(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Counts inflated bytes against the limits.
class Budget {
 public:
  Budget(const std::string& path, const UnpackLimits& limits) : path_(path), limits_(limits) {}

  // `packed`: the packed bytes that gave the `inflated` bytes so far.
  void check(std::uint64_t inflated, std::uint64_t packed) const {
    if (inflate_within({limits_.max_bytes, limits_.ratio_floor, limits_.max_ratio}, inflated,
                       packed)) {
      return;
    }
    throw ExportError(file_name(path_) + " unpacks to more than " + size_words(limits_.max_bytes) +
                      ", or to more than " + std::to_string(limits_.max_ratio) +
                      " times its packed size past " + size_words(limits_.ratio_floor) +
                      ", which is over Zelto's limit for an export: export a smaller table "
                      "(fewer columns or pages) or unpack it yourself and check what it holds.");
  }

 private:
  std::string path_;
  UnpackLimits limits_;
};

std::string gunzip_export(const std::string& path, const UnpackLimits& limits) {
  std::string packed = read_file(path);
  Budget budget(path, limits);
  try {
    return gunzip(packed, {.check = [&](std::uint64_t inflated,
                                        std::uint64_t read) { budget.check(inflated, read); }})
        .data;
  } catch (const GzipError& e) {
    if (e.truncated()) {
      throw Error(file_name(path) +
                  " ends in the middle of its gzip stream; download the export again.");
    }
    throw Error(file_name(path) + " is not a whole gzip file (" + e.what() +
                "); download the export again.");
  }
}

bool is_table_member(const std::string& name) {
  if (name.starts_with(kSkippedFolder) || name.ends_with('/')) return false;
  std::string lower = ascii_lower(name);
  return std::any_of(std::begin(kTableEndings), std::end(kTableEndings),
                     [&](std::string_view e) { return lower.ends_with(e); });
}

Unpacked unzip(const std::string& path, const UnpackLimits& limits) {
  int err = 0;
  std::unique_ptr<zip_t, int (*)(zip_t*)> archive(zip_open(path.c_str(), ZIP_RDONLY, &err),
                                                  zip_close);
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, err);
    std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw Error(file_name(path) + " cannot be read as a zip archive (" + why +
                "); download the export again.");
  }
  std::optional<zip_stat_t> best;
  zip_int64_t best_index = -1;
  for (zip_int64_t i = 0, n = zip_get_num_entries(archive.get(), 0); i < n; ++i) {
    zip_stat_t st;
    if (zip_stat_index(archive.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) continue;
    if (!is_table_member(st.name)) continue;
    if (!best || st.size > best->size) {
      best = st;
      best_index = i;
    }
  }
  if (!best) throw ExportError(file_name(path) + " holds no CSV, TSV or Excel file");
  Budget budget(path, limits);
  budget.check(best->size, best->comp_size);  // the sizes the archive declares
  std::string out;
  try {
    // Inflated within the size the member declares and the ratio to the
    // packed bytes read so far.
    ZipMember member(archive.get(), static_cast<zip_uint64_t>(best_index));
    std::array<char, kChunk> chunk{};
    while (std::size_t got = member.read(chunk.data(), chunk.size())) {
      budget.check(member.inflated(), member.packed());
      out.append(chunk.data(), got);
    }
  } catch (const ZipMemberError& e) {
    throw Error(file_name(path) + ": " + best->name + " " + e.what() +
                "; download the export again.");
  }
  return {best->name, std::move(out)};
}

}  // namespace

Unpacked unpack(const std::string& path, const UnpackLimits& limits) {
  std::string lower = ascii_lower(path);
  if (lower.ends_with(".gz")) return {path.substr(0, path.size() - 3), gunzip_export(path, limits)};
  if (lower.ends_with(".zip")) return unzip(path, limits);
  return {path, std::nullopt};
}

}  // namespace zelto::import
