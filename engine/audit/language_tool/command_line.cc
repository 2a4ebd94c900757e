// The tool's command line: zelto_textcheck IN OUT. Exit 0 with OUT written;
// otherwise a status of 1 and one line on standard error saying why.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "language_tool.h"

extern "C" int zelto_main(int argc, char** argv) {
  using namespace zelto;
  if (argc != 3) {
    std::fprintf(stderr, "zelto_textcheck needs two files: the request IN and the answer OUT.\n");
    return 1;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "The request %s cannot be read.\n", argv[1]);
    return 1;
  }
  std::ostringstream s;
  s << in.rdbuf();
  Json items;
  try {
    items = loads(s.str());
  } catch (const std::exception&) {
    std::fprintf(stderr, "The request %s is not JSON; it should be an array of items.\n", argv[1]);
    return 1;
  }
  if (!items.is_array()) {
    std::fprintf(stderr, "The request %s is not an array of items.\n", argv[1]);
    return 1;
  }
  Json out = textcheck::answer(items);
  std::ofstream f(argv[2]);
  f << dumps(out);
  if (!f) {
    std::fprintf(stderr, "The answer %s cannot be written.\n", argv[2]);
    return 1;
  }
  return 0;
}
