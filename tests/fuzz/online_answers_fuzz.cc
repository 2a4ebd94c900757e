// The online account's readers of the service's answers over any input,
// served by a loopback stand-in of the service on 127.0.0.1: the first
// byte picks the operation, the rest is the body every request of it gets.
// A crawl download (the body a tar stream) may write nothing outside its
// incoming folder and lands only with a sound crawl database; the account's
// lists and the crawl list are read or refused with a sentence.
#include <httplib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "core/errors.h"
#include "input_file.h"
#include "share/online_sync/online_sync.h"

namespace {

namespace fs = std::filesystem;

enum Operation : std::uint8_t { PULL, CRAWLS, STORAGE, APIKEYS, OFFERED, KEYS, OPERATIONS };

std::mutex answer_mutex;
std::string answer_body;

// The stand-in: every request gets the current answer, a tar stream for the
// crawl download and JSON for the rest.
struct StandIn {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  StandIn() {
    auto reply = [](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(answer_mutex);
      const bool tar = req.path == "/api/sync/crawl";
      res.set_content(answer_body, tar ? "application/x-tar" : "application/json");
    };
    server.Get(".*", reply);
    server.Post(".*", reply);
    port = server.bind_to_any_port("127.0.0.1");
    // Bound and listening already: a request before the thread runs waits
    // in the socket's queue.
    thread = std::thread([this] { server.listen_after_bind(); });
  }
};

// The folders and the linked account, set up once.
const fs::path& root() {
  static const fs::path r = [] {
    fs::path dir = zelto::fuzzing::input_file(nullptr, 0, "none").parent_path();
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "runs");
    static StandIn* standin = new StandIn();  // serves until the process ends
    const std::string base = "http://127.0.0.1:" + std::to_string(standin->port);
    ::setenv("ZELTO_DATA", (dir / "data").c_str(), 1);
    ::setenv("ZELTO_RUNS", (dir / "runs").c_str(), 1);
    ::setenv("ZELTO_SECRETS_FILE", "1", 1);
    ::setenv("ZELTO_ENDPOINT_ZELTO_ONLINE", base.c_str(), 1);
    const std::string secrets = R"({"zelto-online-token": "tok-1"})";
    zelto::fuzzing::input_file(reinterpret_cast<const std::uint8_t*>(secrets.data()),
                               secrets.size(), "data/secrets.json");
    const std::string conf = R"({"server": ")" + base + R"(", "email": "ann@example.com"})";
    zelto::fuzzing::input_file(reinterpret_cast<const std::uint8_t*>(conf.data()), conf.size(),
                               "data/online.json");
    return dir;
  }();
  return r;
}

// Nothing of a download lies outside the runs folder's crawl and incoming
// folders, and nothing in them is other than a regular file or a folder.
void check_runs(const fs::path& runs) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(runs, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::file_status st = it->symlink_status(ec);
    if (!fs::is_regular_file(st) && !fs::is_directory(st)) __builtin_trap();
    if ((st.permissions() & (fs::perms::set_uid | fs::perms::set_gid)) != fs::perms::none)
      __builtin_trap();
  }
  for (const auto& e : fs::directory_iterator(runs, ec)) {
    const std::string name = e.path().filename().string();
    if (name != "shop.test-1" && name != ".incoming-shop.test-1") __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fs::path& dir = root();
  {
    std::lock_guard<std::mutex> lock(answer_mutex);
    answer_body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  }
  const auto op = static_cast<Operation>(data[0] % OPERATIONS);
  try {
    switch (op) {
      case PULL:
        (void)zelto::online::pull("shop.test-1", [](const std::string&) {});
        break;
      case CRAWLS:
        (void)zelto::online::crawls();
        break;
      case STORAGE:
        (void)zelto::online::storage();
        break;
      case APIKEYS:
        (void)zelto::online::apikeys();
        break;
      case OFFERED:
        (void)zelto::online::offered();
        break;
      default:
        (void)zelto::online::keys();
        break;
    }
  } catch (const zelto::Error&) {
    // The sentence the user reads.
  }
  check_runs(dir / "runs");
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name != "data" && name != "runs" && name != "none") __builtin_trap();
  }
  fs::remove_all(dir / "runs", ec);
  fs::create_directories(dir / "runs");
  return 0;
}
