// Two stored crawls of one page each, the same page written two ways (the
// floor and the case under measure), and an engine folder holding only the
// check group both are audited with: the benchmarks of hostile pages race
// one against the other through the whole audit.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "audit_child.h"
#include "crawl/crawler/store/finish.h"
#include "crawl/crawler/store/store.h"
#include "stored_pages.h"

namespace zelto::bench {

// A finished crawl of https://bench.test/p0 in run, its one page html.
inline std::filesystem::path stored_page(const std::filesystem::path& run,
                                         const std::string& html) {
  std::filesystem::create_directories(run);
  crawl::Store st(run / "crawl.sqlite");
  store_pages(st, 1, [&](int) { return html; });
  st.db.commit();
  crawl::finish(st, run, "https://bench.test/p0");
  return run;
}

// The floor's and the case's crawls and the group's folder under a temporary
// folder of this process, removed with it. engine_dir holds the built groups.
struct OnePagePair {
  std::filesystem::path root, floor, measured, group;
  OnePagePair(const std::string& name, const std::string& floor_html,
              const std::string& measured_html, const std::filesystem::path& engine_dir,
              const std::string& group_file) {
    root = std::filesystem::temp_directory_path() /
           ("zelto-" + name + "-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    floor = stored_page(root / "floor", floor_html);
    measured = stored_page(root / "measured", measured_html);
    const std::filesystem::path app = engine_dir / "app";
    group = engine_folder(root, "group", app, {{app / group_file, group_file}});
  }
  ~OnePagePair() { std::filesystem::remove_all(root); }
  OnePagePair(const OnePagePair&) = delete;
  OnePagePair& operator=(const OnePagePair&) = delete;
};

}  // namespace zelto::bench
