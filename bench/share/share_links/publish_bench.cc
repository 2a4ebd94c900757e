// Publishing a link that carries one 1.5 GiB file, to the loopback share
// service stand-in (which reads each part and drops it): the file is sealed
// in one pass as it is read and sent piece by piece, so the publishing
// process holds about one piece. Each run is a child process of its own, so
// its peak resident set is its own. Beside it, in the same run, the bare
// library: OpenSSL's AES-256-GCM over the same file read in the same
// blocks, with nothing sent.
//
//   peak_MB            the publishing child's high-water mark
//   allowed_MB         one piece + 64 MB
//   peak_vs_allowed    peak_MB / allowed_MB (below 1 is within the limit)
//   vs_bare_seal       publishing time / bare sealing time
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/json.h"
#include "core/sqlite.h"
#include "crawl/crawler/store/store.h"
#include "folders/secrets/secrets.h"
#include "scratch_folder.h"
#include "share/share_links/share_links.h"
#include "share_standin_process.h"

namespace fs = std::filesystem;
using zelto::Json;

namespace {

constexpr std::uint64_t FILE_BYTES = 1536ULL << 20;  // 1.5 GiB
constexpr double PIECE = 157286400;                  // the direct route's piece

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void make_crawl(const fs::path& run) {
  fs::create_directories(run);
  { zelto::crawl::Store st(run / "crawl.sqlite"); }
  zelto::sql::Db db(run / "crawl.sqlite");
  db.execute("INSERT OR REPLACE INTO settings(key, value) VALUES('start', 'https://shop.test/')");
  db.execute("INSERT OR REPLACE INTO settings(key, value) VALUES('started_at', '1741122420')");
  db.execute(
      "INSERT INTO responses(url, status, content_type) VALUES('https://shop.test/', 200, "
      "'text/html')");
  db.commit();
  db.close();
  std::ofstream(run / "ledger.json") << "{}";
}

void make_file(const fs::path& p) {
  std::FILE* f = std::fopen(p.c_str(), "wb");
  std::string block(4 << 20, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
  for (std::uint64_t done = 0; done < FILE_BYTES; done += block.size())
    std::fwrite(block.data(), 1, block.size(), f);
  std::fclose(f);
}

// The bare library: the same file through one GCM pass, nothing kept.
double bare_seal(const fs::path& p) {
  auto t0 = std::chrono::steady_clock::now();
  EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
  unsigned char key[32] = {1}, iv[12] = {2};
  EVP_EncryptInit_ex(c, EVP_aes_256_gcm(), nullptr, key, iv);
  std::ifstream in(p, std::ios::binary);
  std::string block(4 << 20, '\0'), out(block.size() + 32, '\0');
  int n = 0;
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    EVP_EncryptUpdate(c, reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(block.data()),
                      static_cast<int>(in.gcount()));
    benchmark::DoNotOptimize(out.data());
  }
  EVP_EncryptFinal_ex(c, reinterpret_cast<unsigned char*>(out.data()), &n);
  EVP_CIPHER_CTX_free(c);
  return seconds_since(t0);
}

struct Child {
  double seconds = 0;
  double peak_mb = 0;
  bool ok = false;
};

// One publish in a child process: its time and peak.
Child publish_in_child(const Json& spec) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    Child r;
    auto t0 = std::chrono::steady_clock::now();
    try {
      zelto::link::publish(spec, "", [](const std::string&) {});
      r.ok = true;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "publish failed: %s\n", e.what());
    }
    r.seconds = seconds_since(t0);
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    r.peak_mb = static_cast<double>(ru.ru_maxrss) * 1024 / 1e6;
    (void)!::write(fds[1], &r, sizeof r);
    ::_exit(0);
  }
  ::close(fds[1]);
  Child r;
  if (::read(fds[0], &r, sizeof r) != sizeof r) r.ok = false;
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  return r;
}

void BM_PublishALargeFile(benchmark::State& state) {
  const fs::path home = zelto::testkit::scratch_folder("link-bench", "home");
  setenv("ZELTO_DATA", (home / "data").c_str(), 1);
  setenv("ZELTO_RUNS", (home / "runs").c_str(), 1);
  setenv("ZELTO_DOWNLOADS", (home / "downloads").c_str(), 1);
  setenv("ZELTO_SECRETS_FILE", "1", 1);
  make_crawl(home / "runs" / "shop-1");
  fs::create_directories(home / "downloads");
  const fs::path big = home / "downloads" / "big.bin";
  make_file(big);
  zelto::testkit::ShareStandIn share(home / "share");
  share.set_state({{"discard", true}});
  setenv("ZELTO_MIRROR", share.base().c_str(), 1);
  zelto::secrets::secret_set("zelto-mirror-token", "mt-1", "share");
  const Json spec = {{"hosts", {"shop.test"}},
                     {"files", {{{"host", "shop.test"}, {"path", big.string()}}}}};
  Child last;
  double bare = 0;
  for (auto _ : state) {
    last = publish_in_child(spec);
    bare = bare_seal(big);
    state.SetIterationTime(last.seconds);
  }
  fs::remove(big);
  if (!last.ok) state.SkipWithError("the publish failed");
  const double allowed = PIECE / 1e6 + 64;
  state.counters["peak_MB"] = last.peak_mb;
  state.counters["allowed_MB"] = allowed;
  state.counters["peak_vs_allowed"] = last.peak_mb / allowed;
  state.counters["publish_s"] = last.seconds;
  state.counters["bare_seal_s"] = bare;
  state.counters["vs_bare_seal"] = bare > 0 ? last.seconds / bare : 0;
  state.counters["MB_per_s"] = static_cast<double>(FILE_BYTES) / 1e6 / last.seconds;
}

BENCHMARK(BM_PublishALargeFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
