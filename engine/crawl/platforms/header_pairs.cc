// Header pairs and cookie names over every header shape detection accepts.
#include "core/text.h"
#include "platforms.h"

namespace zelto::platforms {

namespace {

// Numbers and booleans are written as their JSON text. Null, arrays and objects throw, so a name
// with a list of values is refused, not joined.
std::string text_form(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number() || v.is_boolean()) return dumps(v);
  throw Error("A response header holds a value of the kind " + std::string(v.type_name()) +
              ", which is not text or a number; give header values as text.");
}

// The shape is checked before element[0] and element[1] are read. One bad entry ends the whole
// header_pairs call; no partial list is returned.
void add_pair(Pairs& out, const Json& element) {
  if (!element.is_array() || element.size() != 2) {
    throw Error(
        "A response header entry has " +
        std::string(element.is_array() ? std::to_string(element.size()) + " parts" : "no parts") +
        " where a name and a value are needed; give each header as [name, value].");
  }
  out.emplace_back(ascii_lower(text_form(element[0])), text_form(element[1]));
}

}  // namespace

Pairs header_pairs(const Json& headers) {
  Pairs out;
  if (headers.is_null()) return out;
  if (headers.is_object()) {
    for (const auto& [name, value] : headers.items()) {
      out.emplace_back(ascii_lower(name), text_form(value));
    }
    return out;
  }
  if (!headers.is_array()) {
    throw Error("Response headers were given as " + std::string(headers.type_name()) +
                ", which is neither a dictionary nor a list of [name, value] pairs.");
  }
  for (const Json& element : headers) add_pair(out, element);
  return out;
}

Pairs header_pairs(const http::Headers& headers) {
  Pairs out;
  for (const auto& [name, value] : headers.items()) out.emplace_back(ascii_lower(name), value);
  return out;
}

// Only the name is changed. Values, order and repeated names stay, which matters for Set-Cookie,
// where each line carries a cookie of its own.
Pairs header_pairs(const Pairs& headers) {
  Pairs out;
  out.reserve(headers.size());
  for (const auto& [name, value] : headers) out.emplace_back(ascii_lower(name), value);
  return out;
}

std::vector<std::string> cookie_names_of(const Pairs& pairs) {
  std::vector<std::string> out;
  for (const auto& [name, value] : pairs) {
    // Compared in lower case because this function can also be called with pairs that did not pass
    // through header_pairs.
    if (ascii_lower(name) != "set-cookie") continue;
    // "Session_ID=abc; Path=/" gives "session_id". Without "=" find returns npos and the whole
    // value is taken; a value that starts with "=" gives an empty name and is dropped.
    std::string cookie = strip(value.substr(0, value.find('=')));
    if (!cookie.empty()) out.push_back(lower(cookie));
  }
  return out;
}

}  // namespace zelto::platforms
