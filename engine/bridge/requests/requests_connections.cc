// "connections ACTION [ARG] [--host H]": the window's Connections screen,
// answered by the connections module (service keys, Google accounts, the
// per-site choices). Keys and choices come as the input.
#include "frame/requests.h"
#include "sources/connect/connect.h"

namespace zelto::bridge {

std::string answer_connections(const Words& args, const std::string& input) {
  return connect::answer(args, input) + "\n";
}

}  // namespace zelto::bridge
