// One-time confirm tokens: a first call hands one out, a second call within
// TOKEN_LIFE seconds redeems it, once, for the same action.
#include <sys/random.h>

#include <cstdio>

#include "mcp.h"

namespace zelto::mcp {

namespace {

std::string draw() {
  unsigned char bytes[4];
  ssize_t got = 0;
  while (got < 4) {
    ssize_t n = ::getrandom(bytes + got, 4 - got, 0);
    if (n > 0) got += n;
  }
  char text[9];
  // Two hex digits a byte, leading zeros kept: the bytes 10, 255, 0, 28 give "0aff001c", so a
  // token has eight characters and the ninth place holds the terminator.
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

}  // namespace

std::string Tokens::token_for(const std::string& action, const Json& what, double now) {
  // Entries past their time are dropped whenever a new token is drawn. erase already returns the
  // next entry, so the loop header must not step on by itself.
  for (auto it = pending_.begin(); it != pending_.end();) {
    it = it->second.until < now ? pending_.erase(it) : std::next(it);
  }
  std::string token = draw();
  pending_[token] = {action, what, now + TOKEN_LIFE};
  return token;
}

Json Tokens::use_token(const std::string& token, const std::string& action, double now) {
  auto it = pending_.find(token);
  std::optional<Entry> entry;
  if (it != pending_.end()) {
    // Copied before erase, which invalidates the iterator. The removal comes before the checks
    // below, so a token shown for the wrong action is spent as well.
    entry = it->second;
    pending_.erase(it);
  }
  if (!entry || entry->action != action || entry->until < now) {
    throw ToolError("this token is not valid (they work once, for " +
                    std::to_string(TOKEN_LIFE / 60) + " minutes): call " + action +
                    " without a token again and ask the person");
  }
  return entry->what;
}

}  // namespace zelto::mcp
