// From the first command word to the code that serves it: "-m" runs an
// engine module's command line, a job kind runs in the job frame, a
// request word runs in the request frame. A leading "-u" is accepted and
// ignored for callers that still pass it.
#pragma once

#include "words.h"

namespace zelto::bridge {

// Exit status for a command line the engine does not understand.
inline constexpr int EXIT_UNKNOWN = 2;

int dispatch(Words words);

// "-m <module> [args…]": loads lib<module>.so from the engine's app folder
// and returns what its exported zelto_main(argc, argv) returns.
int run_module(const Words& words);

}  // namespace zelto::bridge
