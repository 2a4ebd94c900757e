// IndexNow after a crawl over any answer, served by a loopback stand-in of
// the crawled site and of the IndexNow endpoint on 127.0.0.1: the first
// byte picks the status, the rest is the body every request gets, so the
// same bytes are read as the site's key file and as the submission's
// answer. The step either does not use IndexNow, or tells the submission
// sent or failed with no more pages than the crawl changed; it never
// throws.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/http.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "crawl/after_crawl/after_crawl.h"
#include "crawl/crawler/store/store.h"
#include "input_file.h"
#include "stand_in.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* KEY = "fuzzkey-0123";
constexpr int PAGES = 3;

// A full crawl of the stand-in's site that ended on its own, with three
// changed HTML pages, made once.
const fs::path& run() {
  static const fs::path r = [] {
    const std::string at = zelto::fuzzing::StandIn::shared().base();
    ::setenv("ZELTO_ENDPOINT_INDEXNOW", at.c_str(), 1);
    const fs::path dir = zelto::fuzzing::input_file(nullptr, 0, "none").parent_path() / "run";
    fs::create_directories(dir);
    zelto::crawl::Store st(dir / "crawl.sqlite");
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"mode", "full"},
                                     {"start", at + "/"},
                                     {"finished_at", "2026-01-01T00:00:00"}})
      st.db.execute("INSERT OR REPLACE INTO settings(key, value) VALUES(?,?)", {key, value});
    zelto::Json changed = zelto::Json::object();
    for (int i = 0; i < PAGES; ++i) {
      const std::string url = at + "/p" + std::to_string(i);
      st.db.execute("INSERT INTO responses(url, status, content_type) VALUES(?,?,?)",
                    {url, 200, "text/html; charset=utf-8"});
      changed[url] = zelto::Json::array({"title"});
    }
    st.db.commit();
    std::ofstream(dir / "changes.json") << zelto::dumps(zelto::Json{{"changed", changed}});
    return dir;
  }();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const fs::path& dir = run();
  std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  zelto::fuzzing::StandIn::shared().answer(zelto::fuzzing::status_of(data[0]), body, "text/plain");
  zelto::http::CurlClient client(zelto::http::ClientOptions{.timeout = 10});
  const zelto::Json told =
      zelto::fetch::submit_indexnow(dir, KEY, client, [](const std::string&) {});
  if (told.is_null()) return 0;
  const std::string state = told.value("state", "");
  if (state != "sent" && state != "failed") __builtin_trap();
  const long long sent = told.value("sent", -1LL);
  if (sent < 0 || sent > PAGES || (state == "failed" && sent != 0)) __builtin_trap();
  return 0;
}
