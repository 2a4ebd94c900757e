// An engine module whose command line prints its arguments and returns the
// number given as its first one.
#include <cstdio>
#include <cstdlib>

extern "C" int zelto_main(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) std::printf("arg %d %s\n", i, argv[i]);
  return argc > 1 ? std::atoi(argv[1]) : 0;
}
