/*
 * Writes and reads form-encoded text; form_encode keeps the order and any repeats of its fields,
 * while form_decode gives a map sorted by name.
 */
#include "form.h"

#include "core/percent.h"

namespace zelto::google {

namespace {

std::string plus_quote(std::string_view s) {
  std::string out;
  // A real plus sign is escaped, so it cannot be read back as a space: "a b+c" becomes "a+b%2Bc".
  for (char c : s) out += c == ' ' ? std::string("+") : percent_encode(std::string_view(&c, 1), "");
  return out;
}

}  // namespace

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [k, v] : fields) {
    if (!out.empty()) out += '&';
    out += plus_quote(k) + "=" + plus_quote(v);
  }
  return out;
}

std::map<std::string, std::string> form_decode(std::string_view query) {
  std::map<std::string, std::string> out;
  std::size_t at = 0;
  while (at <= query.size()) {
    std::size_t amp = query.find('&', at);
    std::string_view piece =
        query.substr(at, amp == std::string_view::npos ? query.npos : amp - at);
    std::size_t eq = piece.find('=');
    if (eq != std::string_view::npos) {
      std::string value = percent_decode(piece.substr(eq + 1), true);
      std::string name = percent_decode(piece.substr(0, eq), true);
      // Empty values are dropped before the first-wins test, so "a=&a=2" gives a=2.
      if (!value.empty() && !out.contains(name)) out.emplace(name, value);
    }
    if (amp == std::string_view::npos) break;
    at = amp + 1;
  }
  return out;
}

}  // namespace zelto::google
