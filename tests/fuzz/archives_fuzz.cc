// The readers of the Search Console and Analytics months kept of a site,
// over any file in a month's place (a file the archive wrote from Google's
// answers, then damaged, cut short or replaced): the first byte picks the
// kind and the report type, the rest is the file of one month beside a
// month kept whole. The months, their summaries and days and each period
// report are read, or refused with a sentence: none may throw anything
// else, and the whole month is always read.
//
// Dictionary: json.dict
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "sources/archive/archive.h"

namespace {

namespace fs = std::filesystem;
namespace ar = zelto::archive;
using zelto::Json;

constexpr const char* HOST = "shop.test";
constexpr const char* TYPES[] = {"web", "discover", "news", "image", "video", "", "all", "x"};

const char* const WHOLE_GSC =
    R"({"month": "2026-04", "complete": true, "pages": [["https://shop.test/", 3, 40, 0.07, 2.5]],)"
    R"( "queries": [["green tea", 2, 20, 0.1, 1.5]], "days": [["2026-04-01", 1, 10, 0.1, 3.0]]})";
const char* const WHOLE_GA4 =
    R"({"month": "2026-04", "complete": true, "sessions": 12, "organic": 5, "key_events": 1,)"
    R"( "pages": [["/", 12, 5, 1]], "days": [["2026-04-01", 3, 1, 0]]})";

// The data folder of the run, removed at exit; the secrets stay in a file
// inside it, never in the keyring.
struct Home {
  fs::path root;
  Home() {
    root = fs::temp_directory_path() / ("zelto-fuzz-archives-" + std::to_string(::getpid()));
    fs::create_directories(root);
    setenv("ZELTO_DATA", root.c_str(), 1);
    setenv("ZELTO_RUNS", (root / "runs").c_str(), 1);
    setenv("ZELTO_SECRETS_FILE", "1", 1);
  }
  ~Home() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Home home;
  if (size == 0) return 0;
  const ar::Kind kind = (data[0] & 1) ? ar::Kind::ga4 : ar::Kind::gsc;
  const fs::path folder = ar::site_folder(kind, HOST);
  fs::create_directories(folder);
  zelto::write_atomic(folder / "2026-04.json", kind == ar::Kind::gsc ? WHOLE_GSC : WHOLE_GA4);
  zelto::write_atomic(folder / "2026-05.json",
                      std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  bool whole = false;
  for (const Json& m : ar::kept(kind, HOST)) whole = whole || m.value("month", "") == "2026-04";
  if (!whole) __builtin_trap();
  try {
    (void)ar::get(kind, HOST).dump();
    (void)ar::report(
        kind,
        Json{{"host", HOST}, {"months", (data[0] >> 1) % 3}, {"type", TYPES[(data[0] >> 3) % 8]}})
        .dump();
  } catch (const zelto::Error&) {
    // A sentence of its own.
  }
  return 0;
}
