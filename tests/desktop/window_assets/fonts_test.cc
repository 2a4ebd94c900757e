// The font files of the asset table against their npm packages, and what
// fontconfig's fc-scan reads from each: its family and weight range.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "window/assets.h"

namespace {
namespace fs = std::filesystem;

// One row of sources.tsv. `asset` is the path looked up in the asset table, `file` the package
// file under ui/node_modules, `family` the start of the name fc-scan should report, and `weights`
// a CSS weight ("400") or range ("100-900"), empty for a row that is not a font.
struct Source {
  std::string asset, file, family, weights;
};

// A file that can't be opened reads as an empty string, with no error raised.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<Source> sources() {
  const fs::path ui = fs::path(ZELTO_SOURCE_DIR) / "ui";
  std::istringstream in(read_file(ui / "fonts" / "sources.tsv"));
  std::vector<Source> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::istringstream row(line);
    for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
    // A row ending in an empty column yields fewer cells, since getline gives none after a
    // trailing tab; padding to four keeps the indexing below in bounds.
    cells.resize(4);
    out.push_back({cells[0], (ui / "node_modules" / cells[1]).string(), cells[2], cells[3]});
  }
  return out;
}

// Fontconfig's weight for a CSS weight.
int fc_weight(int css) {
  static const std::map<int, int> kWeights = {{100, 0},   {200, 40},  {300, 50},
                                              {400, 80},  {500, 100}, {600, 180},
                                              {700, 200}, {800, 205}, {900, 210}};
  auto it = kWeights.find(css);
  // A weight outside the table becomes -1, which then appears in the expected string of the failed
  // comparison.
  return it == kWeights.end() ? -1 : it->second;
}

// fc-scan's "family|weight|variable" lines for a font file.
std::vector<std::string> scan(const fs::path& file) {
  std::string command = "fc-scan --format '%{family[0]}|%{weight}|%{variable}\\n' '" +
                        file.string() + "' 2>/dev/null";
  std::vector<std::string> lines;
  FILE* pipe = ::popen(command.c_str(), "r");
  // No pipe gives no lines, so whole_face returns "" and the caller's assertion reports it.
  if (!pipe) return lines;
  std::array<char, 512> buf{};
  while (std::fgets(buf.data(), buf.size(), pipe)) {
    std::string line(buf.data());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  ::pclose(pipe);
  return lines;
}

// The face fc-scan reads as the whole file: the variable face of a variable
// font ("[lo hi]"), else the one static face.
std::string whole_face(const std::vector<std::string>& lines) {
  for (const auto& l : lines)
    if (l.size() > 5 && l.compare(l.size() - 5, 5, "|True") == 0) return l;
  // Several static faces with no variable one are ambiguous, so they count as no face.
  return lines.size() == 1 ? lines[0] : "";
}

TEST(Fonts, ThePackedFontsAreTheirPackagesFiles) {
  auto list = sources();
  int fonts = 0;
  for (const auto& s : list) {
    SCOPED_TRACE(s.asset);
    bool found = false;
    const auto& asset = zelto::app::find_asset(s.asset, &found);
    ASSERT_TRUE(found) << "not in the asset table";
    ASSERT_TRUE(fs::exists(s.file)) << s.file << " is missing: run scripts/setup";
    EXPECT_EQ(zelto::app::inflate(asset), read_file(s.file));
    if (s.asset.size() > 6 && s.asset.compare(s.asset.size() - 6, 6, ".woff2") == 0) {
      ++fonts;
      EXPECT_STREQ(asset.type, "font/woff2");
    }
  }
  // The exact count also catches a missing or shortened sources.tsv, which would leave the loop
  // with little or nothing to check. It changes whenever a .woff2 row is added or removed.
  EXPECT_EQ(fonts, 42);
  bool found = false;
  zelto::app::find_asset("/fonts/fonts.css", &found);
  EXPECT_TRUE(found);
  // `found` is still true from the lookup above, so this relies on find_asset writing false on a
  // miss.
  zelto::app::find_asset("/fonts/sources.tsv", &found);
  EXPECT_FALSE(found) << "the build's list of sources is no asset of the page";
}

TEST(Fonts, FontconfigReadsEachFileAsItsFamilyAndWeights) {
  if (std::system("command -v fc-scan >/dev/null 2>&1") != 0) GTEST_SKIP() << "fc-scan missing";
  for (const auto& s : sources()) {
    if (s.weights.empty()) continue;  // a licence text
    SCOPED_TRACE(s.asset);
    std::string face = whole_face(scan(s.file));
    ASSERT_FALSE(face.empty()) << "fc-scan read no face";
    const auto bar = face.find('|');
    // Static faces name their style after the family ("Ubuntu Medium").
    EXPECT_EQ(face.compare(0, s.family.size(), s.family), 0) << face;
    // For "100-900" the halves give 0 and 210, so "[0 210]" is expected. For "400" there is no
    // dash: npos + 1 wraps to 0, both substrings are the whole text, and "80" is expected.
    const auto dash = s.weights.find('-');
    int lo = fc_weight(std::stoi(s.weights.substr(0, dash)));
    int hi = fc_weight(std::stoi(s.weights.substr(dash + 1)));
    // The weight lies between the first and last bars: "Ubuntu|80|False" gives "80".
    std::string weight = face.substr(bar + 1, face.rfind('|') - bar - 1);
    std::string want =
        lo == hi ? std::to_string(lo) : "[" + std::to_string(lo) + " " + std::to_string(hi) + "]";
    EXPECT_EQ(weight, want) << face;
  }
}

}  // namespace
