// online ACTION [ARG]: the window's online account (link, status, the
// account's keys and crawls, credentials carried between computers),
// answered by the online account module. A failure the user reads comes
// back as its sentence on standard error with exit status 1.
#include "frame/requests.h"
#include "share/online_sync/online_sync.h"

namespace zelto::bridge {

std::string answer_online(const Words& args, const std::string& input) {
  Words words = args.empty() ? Words{"status"} : args;
  try {
    return dumps(online::action(words, online::reads_input(words[0]) ? input : "",
                                [](const std::string&) {}));
  } catch (const online::Failure& e) {
    throw Error(e.what());
  }
}

}  // namespace zelto::bridge
