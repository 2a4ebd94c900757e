// A run folder with a crawl database in a temporary folder, and helpers to
// fill it and to ask python3 and the zstd tool about what finish wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "core/digest.h"
#include "crawl/crawler/store/store.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

class RunFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    out = zelto::testkit::temp_folder("zelto-finish");
    store = std::make_unique<zelto::crawl::Store>(out / "crawl.sqlite");
    store->setting("started_at", "1700000000.0");
    store->setting("finished_at", "1700000123.46");
  }
  void TearDown() override {
    store.reset();
    fs::remove_all(out);
  }

  // A page-like body of about n bytes; bodies with the same seed repeat.
  static std::string body(int seed, std::size_t n = 4000) {
    std::mt19937 rng(seed);
    static const char* words[] = {"tea",    "green", "oolong", "<p>",   "</p>", "brew",
                                  "leaves", "cup",   "water",  "class", "div",  "\n"};
    std::string b = "<html><head><title>Page " + std::to_string(seed) + "</title></head><body>";
    while (b.size() < n) {
      b += words[rng() % 12];
      b += ' ';
    }
    return b;
  }

  // Kept the way a crawl keeps a fetched body, so that what is packed and
  // read back is what the crawl wrote.
  void add_body(const std::string& b) { store->keep_raw_body(zelto::sha1_hex(b), b); }

  static std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
  }

  // Every index line checked with the zstd command-line tool, an
  // independent reader; returns the number of lines that do not match.
  int mismatches_by_zstd_tool() {
    std::string dict =
        fs::exists(out / "dict.zst") ? " -D '" + (out / "dict.zst").string() + "'" : "";
    std::string script = "cd '" + out.string() +
                         "' && n=0; while IFS=$'\\t' read -r h off len; do "
                         "got=$(tail -c +$((off+1)) bodies.zst | head -c $len | zstd -q -d -c" +
                         dict +
                         " | sha1sum | cut -d' ' -f1); [ \"$got\" = \"$h\" ] || n=$((n+1)); done < "
                         "bodies.index; echo $n";
    return std::atoi(run("bash -c \"" + escape(script) + "\"").c_str());
  }

  static std::string escape(const std::string& s) {
    std::string e;
    for (char c : s) {
      if (c == '"' || c == '\\' || c == '$' || c == '`') e += '\\';
      e += c;
    }
    return e;
  }

  fs::path out;
  std::unique_ptr<zelto::crawl::Store> store;
};
