// "chrome": whether the browser that renders pages and fetches with Chrome
// is on this computer, found as the render job finds it.
//   -> {"installed": true|false}
#include "core/json.h"
#include "folders/paths/paths.h"
#include "frame/requests.h"

namespace zelto::bridge {

std::string answer_chrome(const Words&, const std::string&) {
  return dumps(Json{{"installed", paths::chrome_installed()}});
}

}  // namespace zelto::bridge
