// "news get|refresh": the search engine's news for the live screen's Links &
// News box, from the news module (sources/news), kept in the data folder.
#include "core/json.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"
#include "sources/news/news.h"

namespace zelto::bridge {

std::string answer_news(const Words& args, const std::string&) {
  std::string action = action_of("news", args, {"get", "refresh"});
  return dumps(news::news(action == "refresh", engine_folders().data));
}

}  // namespace zelto::bridge
