// Engine answers the page reads as they come instead of as one text: the
// engine process's output is relayed through a pipe whose read end the
// window hands to the page's request, so no process holds the whole
// answer. The engine's own last line ends a whole answer; a failed process
// ends it with {"error": text} instead.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine_request.h"

namespace zelto::shell {

// The read end of the answer's pipe (the caller closes it), or -1 with the
// refusal text.
struct Streamed {
  int fd = -1;
  std::string error;
};

// Whether the page may read `command`'s answer as a stream: the crawl's
// lines, and the store words that answer a value for every URL of a crawl
// (`linkscore get` and `make`).
bool is_streamed(std::string_view command, const nlohmann::json& args);

// Starts `command` (a streamed one, from the main view) with its checked
// arguments; a thread of its own relays the output until the process ends.
Streamed start_stream(const BridgeFn& bridge, std::string_view view, const std::string& command,
                      const nlohmann::json& args);

}  // namespace zelto::shell
