#include "demo_crawl.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zelto::testkit {

namespace fs = std::filesystem;

namespace {

// The other sites the demo links to that must not resolve; answered from
// the crawl's resolve table, so the demo's check of links to other sites
// asks no resolver.
constexpr const char* kUnresolvedHosts = "kettles.example:none staging.harbortea.test:none";

// The demo's Search Console pages export, beside its decisions file.
constexpr const char* kSearchConsoleExport = "search-console-pages.csv";

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("The file " + p.string() + " could not be read.");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every "{{origin}}" of text replaced by origin.
std::string with_origin(std::string text, const std::string& origin) {
  for (auto k = text.find("{{origin}}"); k != std::string::npos;
       k = text.find("{{origin}}", k + origin.size()))
    text.replace(k, 10, origin);
  return text;
}

}  // namespace

// The environment the engine host runs in: the demo's data and runs folders
// under home, the www. form of 127.0.0.1 resolved to the demo server, and
// the waits before a failing page is asked again cut to a hundredth (the
// demo's failing pages still get every try); home is also its HOME and the
// root of its XDG folders, so Chromium's profile and crash reports stay there.
std::string engine_env(const fs::path& engine_dir, int port, const fs::path& home) {
  const std::string resolve = "www.127.0.0.1:" + std::to_string(port) + ":127.0.0.1";
  return "env -u ZELTO_SKIP_GROUPS -u ZELTO_CHECKS ZELTO_NO_MERGE=1 ZELTO_SECRETS_FILE=1 "
         "ZELTO_BACKOFF_PERCENT=1 "
         "ZELTO_EXTERNAL_RESOLVE=" +
         shell_quote(kUnresolvedHosts) + " ZELTO_FETCH_RESOLVE=" + shell_quote(resolve) +
         " ZELTO_HOME=" + shell_quote(engine_dir.string()) + " HOME=" + shell_quote(home.string()) +
         " XDG_CONFIG_HOME=" + shell_quote((home / "config").string()) +
         " XDG_CACHE_HOME=" + shell_quote((home / "cache").string()) +
         " XDG_STATE_HOME=" + shell_quote((home / "state").string()) +
         " XDG_RUNTIME_DIR=" + shell_quote((home / "runtime").string()) +
         " ZELTO_DATA=" + shell_quote((home / "data").string()) +
         " ZELTO_RUNS=" + shell_quote((home / "runs").string()) + " " +
         shell_quote((engine_dir / "app" / "bridge").string());
}

std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

DemoCrawl run_command(const std::string& cmd) {
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("The engine host could not be started.");
  DemoCrawl c;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) c.output.append(buf, n);
  int status = pclose(p);
  c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return c;
}

DemoCrawl crawl_demo(const fs::path& engine_dir, const std::string& url, int port,
                     const std::string& other, const fs::path& home, int lighthouse_pages,
                     const std::string& more) {
  fs::path runs = home / "runs";
  fs::path data = home / "data";
  fs::create_directories(runs);
  fs::create_directories(data);
  fs::create_directories(home / "runtime");
  fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  std::ofstream(data / "secrets.json")
      << R"({"zelto-indexnow-key": "harbortea-indexnow-7c41d2e9"})";
  fs::permissions(data / "secrets.json", fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
  // Lighthouse only where it is asked for: it takes seconds a page.
  const std::string lighthouse =
      lighthouse_pages > 0 ? " --lighthouse --lighthouse-pages=" + std::to_string(lighthouse_pages)
                           : "";
  DemoCrawl c =
      run_command((lighthouse.empty() ? "ZELTO_LIGHTHOUSE=off " : "") +
                  engine_env(engine_dir, port, home) + " crawl " + shell_quote(url) +
                  " --rps 50 --max 0 --extra-requests --external --hosts=" + shell_quote(other) +
                  lighthouse + more + " 2>&1");
  auto at = c.output.find("@RUN ");
  if (at == std::string::npos)
    throw std::runtime_error("The crawl named no run folder:\n" + c.output);
  c.run = runs / c.output.substr(at + 5, c.output.find('\n', at) - at - 5);
  return c;
}

DemoCrawl recheck_with_decisions(const fs::path& engine_dir, const DemoCrawl& crawled,
                                 const fs::path& decisions, const std::string& origin, int port,
                                 const fs::path& home) {
  const fs::path tmp = crawled.run / "decisions.json.tmp";
  std::ofstream(tmp, std::ios::binary) << with_origin(read_text(decisions), origin);
  fs::rename(tmp, crawled.run / "decisions.json");
  // The demo's Search Console export, added to the crawl as a downloaded
  // report, so the checks of connected data have Search Console rows.
  const fs::path exported = decisions.parent_path() / kSearchConsoleExport;
  const fs::path copy = home / kSearchConsoleExport;
  std::ofstream(copy, std::ios::binary) << with_origin(read_text(exported), origin);
  DemoCrawl added = run_command(engine_env(engine_dir, port, home) + " -m zelto_dataimport add " +
                                shell_quote(crawled.run.string()) + " " +
                                shell_quote(copy.string()) + " --source gsc 2>&1");
  if (added.status != 0) {
    added.run = crawled.run;
    return added;
  }
  DemoCrawl c = run_command(engine_env(engine_dir, port, home) + " recheck " +
                            shell_quote(crawled.run.filename().string()) + " 2>&1");
  c.run = crawled.run;
  return c;
}

}  // namespace zelto::testkit
