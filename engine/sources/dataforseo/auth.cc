// The Basic credential of the stored DataForSEO login.
#include <algorithm>

#include "core/base64.h"
#include "core/text.h"
#include "dataforseo.h"

namespace zelto::dataforseo {

namespace {

bool base64_alphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

// The text a strictly read Base64 secret stands for, when it is a login.
std::optional<std::string> decoded_login(std::string s) {
  if (s.empty() || !std::all_of(s.begin(), s.end(), base64_alphabet)) return std::nullopt;
  while (s.size() % 4 != 0) s += '=';
  auto pad = s.find('=');
  if (pad != std::string::npos && s.find_first_not_of('=', pad) != std::string::npos)
    return std::nullopt;
  auto bytes = base64_decode(s);
  if (!bytes || !is_valid_utf8(*bytes) || bytes->find(':') == std::string::npos)
    return std::nullopt;
  return bytes;
}

}  // namespace

std::string dataforseo_auth(std::optional<std::string_view> login) {
  std::string s = strip(login.value_or(""));
  if (s.find(':') == std::string::npos) {
    if (auto d = decoded_login(s)) s = *d;
  }
  return s.empty() ? "" : base64_encode(s);
}

}  // namespace zelto::dataforseo
