// Replays a harness's seed corpus without libFuzzer: each file named on the
// command line, or each file of each folder named, goes through the harness
// once, in name order. The ordinary build links every harness to this, so
// `make test` replays the committed seeds in a few seconds; scripts/test-fuzz
// does the fuzzing itself.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> seeds_of(const fs::path& arg) {
  std::vector<fs::path> out;
  if (fs::is_directory(arg)) {
    for (const auto& entry : fs::directory_iterator(arg)) {
      if (entry.is_regular_file()) out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
  } else {
    out.push_back(arg);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    if (!fs::exists(argv[i])) {
      std::fprintf(stderr, "The seed file or folder %s does not exist; name the corpus folder.\n",
                   argv[i]);
      return 2;
    }
    for (const fs::path& seed : seeds_of(argv[i])) {
      std::ifstream in(seed, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      ++replayed;
    }
  }
  if (replayed == 0) {
    std::fprintf(stderr, "No seed was replayed; the corpus folder is empty.\n");
    return 1;
  }
  std::printf("%zu seeds replayed\n", replayed);
  return 0;
}
