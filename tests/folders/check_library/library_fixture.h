// A scratch engine app folder with the three check library files, and a
// small library used by most tests:
//   A1 -> P1 (alias), A2 -> P1, G2 -> G1 (alias of a guess), C1 -> B1, B1 -> Z1.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>

#include "core/files.h"
#include "core/json.h"
#include "folders/check_library/check_library.h"

namespace zelto::library {

// A folded finding and outcome as text in test failures (GoogleTest finds
// PrintTo beside the type).
inline void PrintTo(const Finding& f, std::ostream* os) {
  *os << "{" << f.url << " | " << f.evidence;
  if (f.severity) *os << " | " << *f.severity;
  *os << "}";
}

inline void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "Outcome{findings " << o.findings.size() << " [";
  for (std::size_t i = 0; i < o.findings.size(); ++i) {
    if (i) *os << ", ";
    PrintTo(o.findings[i], os);
  }
  *os << "], judged " << o.judged << ", not checkable " << o.not_checkable << ", needs \""
      << o.needs << "\"}";
}

}  // namespace zelto::library

namespace zelto::library::test {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zelto-library-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    std::filesystem::create_directories(path_ / "checks");
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& text) const {
    write_atomic(path_ / "checks" / name, text);
  }

 private:
  std::filesystem::path path_;
};

inline const char* kSmallLibrary = R"({
  "checks": {
    "P1": {"title": "Primary one", "category": "Links", "means": "m", "fix": "f", "rule": "r", "severity": "fail"},
    "G1": {"title": "Guess one", "category": "Content", "guess": true},
    "B1": {"title": "Bee one", "category": "Links"},
    "Z1": {"title": "Zed one"},
    "E0": {"title": "", "guess": false},
    "E1": {"guess": 0},
    "E2": {"guess": ""},
    "E3": {}
  },
  "aliases": {"A1": "P1", "A2": "P1", "G2": "G1", "C1": "B1", "B1": "Z1"},
  "categories": ["Indexability", "Links", "Content"]
})";

// A folder holding kSmallLibrary, a retired list and addresses.
class SmallLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("library.json", kSmallLibrary);
    folder.write("retired.json", R"({"ids": ["R1", "A1", "R1"]})");
    folder.write("library_addr.json",
                 R"({"P1": "/checks/links/primary-one", "A2": "/checks/links/own-page"})");
  }
  ScratchFolder folder;
  Library lib{folder.path()};
};

}  // namespace zelto::library::test
