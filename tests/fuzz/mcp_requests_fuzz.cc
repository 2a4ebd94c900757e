// The MCP server's handling of requests over any input: the input is what
// an assistant writes on the server's standard input (one message a line),
// served whole over a runs folder holding one small audited crawl and an
// engine folder holding no module, so no tool starts a job. Answers go to
// /dev/null; every line must be answered or passed over without a crash,
// and the server must end at the end of its input.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/sqlite.h"
#include "front/mcp/mcp.h"
#include "input_file.h"

namespace {

namespace fs = std::filesystem;

// The folders of the serve: engine/ (empty), runs/ with shop.test-1, data/.
const fs::path& root() {
  static const fs::path r = [] {
    fs::path dir = zelto::fuzzing::input_file(nullptr, 0, "none").parent_path();
    fs::create_directories(dir / "engine");
    const fs::path run = dir / "runs" / "shop.test-1";
    fs::create_directories(run);
    zelto::sql::Db db(run / "crawl.sqlite");
    db.script(
        "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
        "CREATE TABLE urls(url TEXT PRIMARY KEY, kind TEXT, depth INT, discovered_from TEXT, "
        "state TEXT, reason TEXT, tries INT DEFAULT 0);"
        "CREATE TABLE responses(url TEXT PRIMARY KEY, status INT, content_type TEXT, size INT, "
        "ms INT, redirect_to TEXT, body_hash TEXT, title TEXT, description TEXT, canonical "
        "TEXT, robots TEXT, h1 TEXT, fetched_at REAL);"
        "CREATE TABLE links(src TEXT, dst TEXT, anchor TEXT, rel TEXT);"
        "CREATE TABLE findings(check_id TEXT, url TEXT, evidence TEXT, severity TEXT);"
        "CREATE TABLE checks_run(check_id TEXT, title TEXT, acceptance TEXT, source TEXT, needs "
        "TEXT, pages_judged INT, pages_not_checkable INT, findings INT, ran_at REAL, grp TEXT, "
        "state TEXT);"
        "INSERT INTO settings VALUES('start', 'https://shop.test/'), ('started_at', "
        "'1700000000'), ('finished_at', '1700000060');"
        "INSERT INTO urls VALUES('https://shop.test/', 'html', 0, NULL, 'done', NULL, 0);"
        "INSERT INTO responses(url, status, content_type, size, title) VALUES"
        "('https://shop.test/', 200, 'text/html', 120, 'Shop'),"
        "('https://shop.test/a', 404, 'text/html', 10, 'Gone');"
        "INSERT INTO links VALUES('https://shop.test/', 'https://shop.test/a', 'a', '');"
        "INSERT INTO findings VALUES('IN-002', 'https://shop.test/a', 'seen', 'fail');"
        "INSERT INTO checks_run(check_id, title, findings) VALUES('IN-002', 'Broken', 1);");
    db.commit();
    ::setenv("ZELTO_RUNS", (dir / "runs").c_str(), 1);
    ::setenv("ZELTO_SECRETS_FILE", "1", 1);
    return dir;
  }();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& dir = root();
  std::error_code ec;
  fs::remove_all(dir / "data", ec);
  fs::create_directories(dir / "data");
  ::setenv("ZELTO_DATA", (dir / "data").c_str(), 1);
  const fs::path input = zelto::fuzzing::input_file(data, size, "requests.jsonl");
  int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (in < 0 || out < 0) __builtin_trap();
  zelto::mcp::Context ctx;
  ctx.here = dir / "engine";
  ctx.runs = dir / "runs";
  ctx.data = dir / "data";
  (void)zelto::mcp::serve(ctx, in, out);
  ::close(in);
  ::close(out);
  return 0;
}
