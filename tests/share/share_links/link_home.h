// The one data and runs folder of this test program (each test empties
// them first), crawls made in it with the crawler's own store, and the
// share service stand-in the links go to.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/json.h"
#include "scratch_folder.h"

inline const std::filesystem::path& home() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d = zelto::testkit::scratch_folder("link", "home");
    setenv("ZELTO_DATA", (d / "data").c_str(), 1);
    setenv("ZELTO_RUNS", (d / "runs").c_str(), 1);
    setenv("ZELTO_DOWNLOADS", (d / "downloads").c_str(), 1);
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    setenv("ZELTO_ENDPOINT_ZELTO_ONLINE", "https://online.example", 1);
    return d;
  }();
  return dir;
}

inline std::filesystem::path runs() {
  return home() / "runs";
}
inline std::filesystem::path data() {
  return home() / "data";
}

struct PageRow {
  std::string url;
  int status;
  std::string type;
};

// A finished crawl of `start` in <runs>/<name>: settings, pages, and
// ledger.json (its absence marks a crawl still running).
void make_crawl(const std::string& name, const std::string& start, const std::string& started_at,
                const std::vector<PageRow>& pages = {}, bool finished = true);
// Writes a text file (folders made).
void write_text(const std::filesystem::path& p, const std::string& text);
