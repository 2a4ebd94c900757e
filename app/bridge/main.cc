// The engine host: every request and job of the window, the terminal
// command and the MCP server runs in one process of this program.
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  int first = 1;
  if (first < argc && std::strcmp(argv[first], "-u") == 0) ++first;
  if (first >= argc) {
    std::fprintf(stderr, "No command was given; run the engine host with a command word such as \"running\".\n");
    return 2;
  }
  std::string word = argv[first];
  if (word == "crawl") {
    std::printf("The crawl is not built yet: this engine can serve the demo site but not crawl it.\n");
    return 1;
  }
  std::fprintf(stderr, "The engine does not know the command \"%s\"; check the command word and try again.\n",
               word.c_str());
  return 2;
}
