// "cloudflare ACTION HOST [--days N] [--out PATH]": the window's Cloudflare
// panel, answered by the Cloudflare module: status, setup, pull and remove; a
// refusal by Cloudflare is the answer {"ok": false, "error": "…"}.
#include "core/errors.h"
#include "frame/requests.h"
#include "sources/cloudflare/cloudflare.h"

namespace zelto::bridge {

namespace {

constexpr const char* USAGE = "cloudflare status|setup|pull|remove HOST [--days N] [--out PATH]";

// The defaults stand for options not given: 30 days and an empty out path.
struct PullWords {
  std::string host, out;
  int days = 30;
};

// Starts at 1 because args[0] is the action. A second host, an unknown option, or --days or --out
// as the last word is refused.
PullWords words_of(const Words& args) {
  PullWords w;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if ((args[i] == "--days" || args[i] == "--out") && i + 1 < args.size()) {
      const std::string& value = args[++i];
      // i already stands on the value, so the option is one word back: in "pull example.com --days
      // 7", i is 3, args[2] is "--days" and days becomes 7.
      if (args[i - 1] == "--out") {
        w.out = value;
        continue;
      }
      try {
        w.days = std::stoi(value);
      } catch (const std::exception&) {
        throw UsageError("The option --days takes a whole number of days, not \"" + value + "\".",
                         USAGE);
      }
    } else if (w.host.empty() && !args[i].starts_with("-")) {
      w.host = args[i];
    } else {
      throw UsageError("The word " + args[i] + " is not one the cloudflare command takes.", USAGE);
    }
  }
  if (w.host.empty())
    throw UsageError(
        "The site's host is missing: give it after the action (cloudflare status "
        "example.com).",
        USAGE);
  return w;
}

}  // namespace

std::string answer_cloudflare(const Words& args, const std::string&) {
  auto action = action_of("cloudflare", args, {"status", "setup", "pull", "remove"});
  // Parsed outside the try, so a usage mistake leaves as an exception and only a CFError becomes
  // an answer.
  auto w = words_of(args);
  Json answer;
  try {
    if (action == "setup") answer = cloudflare::setup(w.host);
    if (action == "status") answer = cloudflare::status(w.host);
    // Only pull uses days and out; the other actions accept these options and ignore them.
    if (action == "pull") answer = cloudflare::pull(w.host, w.days, w.out);
    if (action == "remove") answer = cloudflare::remove(w.host);
  } catch (const cloudflare::CFError& e) {
    answer = {{"ok", false}, {"error", e.what()}};
  }
  return dumps(answer);
}

}  // namespace zelto::bridge
