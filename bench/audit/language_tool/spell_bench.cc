// One page of documentation prose spelled through the language tool's
// answer (word breaks, the dictionaries and the reading of each unknown
// word's shape) against the bare lookups of its words in the same two
// Hunspell dictionaries: the ratio of the two is what the tool's reading
// adds. The page holds the names, terms and typos measured documentation
// sites write, each unknown word once, as a page's text does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <nuspell/dictionary.hxx>
#include <sstream>
#include <string>
#include <vector>

#include "audit/language_tool/language_tool.h"

namespace {

// Words documentation sites write that the dictionaries lack: program
// names, library terms, compounds and the sites' own typos.
const std::vector<std::string> kUnknown = {"cracklib",        "multilingualization",
                                           "manpage",         "multiuser",
                                           "backend",         "syslinux",
                                           "loadlin",         "kerrnel",
                                           "chosing",         "programing",
                                           "anycast",         "absolutized",
                                           "preinitialized",  "stringified",
                                           "libiconv",        "proactor",
                                           "untabified",      "involutory",
                                           "lexographical",   "heteroscedascity",
                                           "encounting",      "indifferentiability",
                                           "equidistributed", "unmarshallable",
                                           "pentadiagonal",   "interger",
                                           "consective",      "varadic",
                                           "refcounted",      "journalling"};
const std::string kProse =
    "The value is read again on every call, so a change made by another part of the program "
    "is seen at once, and nothing is kept between two calls in the same process. ";

std::string page() {
  std::string out;
  for (std::size_t i = 0; i < kUnknown.size(); ++i)
    out += kProse + "Read the " + kUnknown[i] + " first. ";
  return out;
}

void BM_BareLookups(benchmark::State& state) {
  std::vector<nuspell::Dictionary> dicts(2);
  dicts[0].load_aff_dic("/usr/share/hunspell/en_US.aff");
  dicts[1].load_aff_dic("/usr/share/hunspell/en_GB.aff");
  std::vector<std::string> words;
  std::istringstream in(page());
  for (std::string w; in >> w;) {
    while (!w.empty() && (w.back() == '.' || w.back() == ',')) w.pop_back();
    words.push_back(w);
  }
  for (auto _ : state) {
    int unknown = 0;
    for (const auto& w : words) unknown += !dicts[0].spell(w) && !dicts[1].spell(w);
    benchmark::DoNotOptimize(unknown);
  }
}

void BM_ToolAnswer(benchmark::State& state) {
  const zelto::Json items = zelto::Json::array({{{"id", "u"}, {"text", page()}, {"check", true}}});
  zelto::textcheck::answer(items);  // loads the dictionaries once
  for (auto _ : state) benchmark::DoNotOptimize(zelto::textcheck::answer(items));
}

bool dictionaries_installed() {
  return std::filesystem::exists("/usr/share/hunspell/en_US.aff") &&
         std::filesystem::exists("/usr/share/hunspell/en_GB.aff");
}

const bool registered = [] {
  if (!dictionaries_installed()) return false;
  benchmark::RegisterBenchmark("BareLookups", BM_BareLookups)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ToolAnswer", BM_ToolAnswer)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
