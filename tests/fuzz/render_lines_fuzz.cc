// The engine's reader of the rendering child's output lines (the browser
// automation program's JSON lines: replies, events, anything a broken or
// hostile child prints), over any output: a stand-in child, written as a
// small node program, answers the first request with the input's bytes and
// ends. The request then has its reply, or fails with a sentence of its
// own: no other exception, no hang past the request's time, and every
// event handed over is a JSON object.
//
// Dictionary: json.dict
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "browser/client/client.h"
#include "core/errors.h"
#include "core/files.h"

namespace {

namespace fs = std::filesystem;

// Answers the first line it is sent with the bytes of the file
// ZELTO_FUZZ_LINES names, then ends.
const char* const STAND_IN = R"(const fs = require('fs');
const out = fs.readFileSync(process.env.ZELTO_FUZZ_LINES);
process.stdin.once('data', () => process.stdout.write(out, () => process.exit(0)));
process.stdin.on('end', () => process.exit(0));
)";

struct Folder {
  fs::path root, script, lines;
  Folder() {
    root = fs::temp_directory_path() / ("zelto-fuzz-render-lines-" + std::to_string(::getpid()));
    fs::create_directories(root);
    script = root / "child.js";
    lines = root / "lines";
    zelto::write_atomic(script, STAND_IN);
    setenv("ZELTO_FUZZ_LINES", lines.c_str(), 1);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Folder folder;
  zelto::write_atomic(folder.lines, std::string(reinterpret_cast<const char*>(data), size));
  zelto::browser::ChildOptions o;
  o.script = folder.script;
  o.max_line = 64 * 1024;
  o.on_event = [](const zelto::Json& event) {
    if (!event.is_object()) __builtin_trap();
  };
  try {
    zelto::browser::Child child(o);
    (void)child.call("page_open", {{"url", "https://shop.test/"}}, 10).dump();
  } catch (const zelto::Error&) {
    // The child's failure, or its going away, in a sentence.
  }
  return 0;
}
