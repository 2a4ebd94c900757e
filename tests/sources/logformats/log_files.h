// Small helpers for the log reader's tests: write a log into a scratch
// folder and read every record of a path.
#pragma once

#include <string>
#include <vector>

#include "../../folders/paths/scratch.h"
#include "../dataimport/archives.h"
#include "sources/logformats/logformats.h"

namespace zelto::logformats::testing {

using zelto::dataimport::testing::gzip_member;
using zelto::dataimport::testing::Member;
using zelto::dataimport::testing::write_bytes;
using zelto::dataimport::testing::write_lying_zip;
using zelto::dataimport::testing::write_zip;
using zelto::testing::ScratchDir;

// One combined-format line, the record most tests count.
inline const std::string kLine =
    "1.2.3.4 - - [02/Jan/2024:03:04:05 +0000] \"GET /a HTTP/1.1\" 200 5 \"-\" \"bot\"\n";

inline std::vector<Record> read_all(const std::filesystem::path& path, Stats& stats) {
  Records reader(path, stats);
  std::vector<Record> out;
  Record r;
  while (reader.next(r)) out.push_back(r);
  return out;
}

inline std::vector<Record> read_text(const std::string& text, Stats& stats) {
  ScratchDir dir;
  write_bytes(dir / "access.log", text);
  return read_all(dir / "access.log", stats);
}

}  // namespace zelto::logformats::testing
