// Finding an installed Chromium-family browser and the options with which
// the browser automation program should start it. Nothing here starts a
// browser.
#include <optional>
#include <string>
#include <vector>

#include "paths.h"

namespace zelto::paths {
namespace {

struct Candidate {
  const char* name;
  const char* channel;  // nullptr: a Chromium build, started by its path
};

// Searched on PATH in this order.
const Candidate kLinuxCandidates[] = {
    {"google-chrome", "chrome"},
    {"google-chrome-stable", "chrome"},
    {"chromium", nullptr},
    {"chromium-browser", nullptr},
};

const char* const kDefaultChannel = "chrome";

}  // namespace

std::vector<Browser> _linux_browsers() {
  std::vector<Browser> found;
  for (const Candidate& c : kLinuxCandidates) {
    if (auto path = find_program(c.name)) {
      Browser b{*path, std::nullopt};
      if (c.channel) b.channel = c.channel;
      found.push_back(std::move(b));
    }
  }
  return found;
}

std::optional<std::string> chrome_path() {
  auto found = _linux_browsers();
  if (found.empty()) return std::nullopt;
  return found.front().path;
}

std::string chrome_channel() {
  for (const Browser& b : _linux_browsers()) {
    if (b.channel) return *b.channel;
  }
  return kDefaultChannel;
}

Json chrome_launch() {
  auto found = _linux_browsers();
  if (!found.empty() && !found.front().channel) {
    return Json{{"executable_path", found.front().path}};
  }
  return Json{{"channel", chrome_channel()}};
}

bool chrome_installed() {
  return chrome_path().has_value();
}

}  // namespace zelto::paths
