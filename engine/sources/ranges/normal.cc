// An operator's answer turned into the one stored form: creationTime and
// the prefixes as they came, every entry checked to be a network.
#include "core/clock.h"
#include "core/errors.h"
#include "entries.h"
#include "ranges.h"

namespace zelto::ranges {
namespace {

// Throws ParseError, which fetch_list turns into a failure text, so update() goes on to the next
// list without writing this one.
[[noreturn]] void refuse(std::string_view list, const std::string& why) {
  throw ParseError("The answer for the address list " + std::string(list) + " " + why +
                   "; the stored copy stays in use.");
}

// The reference points into the object passed in, so that object must outlive its use.
const Json& member(const Json& object, const char* key, std::string_view list) {
  if (!object.is_object() || !object.contains(key))
    refuse(list, std::string("has no \"") + key + "\" member");
  return object[key];
}

// The routing data's announced prefixes in the operators' shape.
Json from_routing_data(const Json& answer, std::string_view list) {
  // The prefixes and the end time both sit under "data". A missing member at either level refuses
  // the answer, so a partial answer is not taken for a short list.
  const Json& data = member(answer, "data", list);
  Json prefixes = Json::array();
  for (const auto& p : member(data, "prefixes", list)) {
    const Json& text = member(p, "prefix", list);
    if (!text.is_string()) refuse(list, "has a prefix that is not a text");
    auto s = text.get<std::string>();
    prefixes.push_back({{s.find(':') != std::string::npos ? "ipv6Prefix" : "ipv4Prefix", s}});
  }
  return {{"creationTime", member(data, "query_endtime", list)}, {"prefixes", prefixes}};
}

std::string entry_prefix(const Json& entry, std::string_view list) {
  if (!entry.is_object()) refuse(list, "has a prefix entry that is not an object");
  auto text = prefix_of(entry);
  if (text.empty()) refuse(list, "has a prefix entry without an ipv4Prefix or ipv6Prefix");
  return text;
}

// The widest prefix an operator may publish: a wider one would let a whole
// region of the address space pass as a bot.
void refuse_wide(const Network& n, const std::string& text, std::string_view list) {
  // A smaller length is a wider network, so for IPv4 a /7 is refused and a /8 passes.
  int widest = n.version == 4 ? WIDEST_V4 : WIDEST_V6;
  if (n.length < widest)
    refuse(list, "has the prefix " + text + ", wider than /" + std::to_string(widest) +
                     ", which no crawler operator publishes");
}

bool empty_time(const Json& t) {
  return t.is_null() || (t.is_string() && t.get<std::string>().empty());
}

}  // namespace

// Parses the answer, brings it to the common shape, checks each entry and only then builds the
// record. The parsed networks serve the checks alone: the stored entries keep their own text and
// any further members.
Json normal(std::string_view list, std::string_view raw) {
  Json answer;
  try {
    answer = loads(raw);
  } catch (const ParseError& e) {
    refuse(list, std::string("is not valid JSON (") + e.what() + ")");
  }
  if (list == "meta-as32934") answer = from_routing_data(answer, list);
  // A missing "prefixes" member becomes an empty list here and is refused below as holding no
  // prefixes; a member of another type gets its own message.
  Json prefixes =
      answer.is_object() && answer.contains("prefixes") ? answer["prefixes"] : Json::array();
  if (!prefixes.is_array()) refuse(list, "has \"prefixes\" that is not a list");
  for (const auto& entry : prefixes) {
    auto text = entry_prefix(entry, list);
    Network n;
    try {
      // The parser's message is wrapped so that the failure also names the list it came from.
      n = parse_network(text);
    } catch (const ParseError& e) {
      refuse(list, std::string("has a prefix that is not a network (") + e.what() + ")");
    }
    refuse_wide(n, text, list);
  }
  if (prefixes.empty()) refuse(list, "holds no prefixes");
  Json when =
      answer.is_object() && answer.contains("creationTime") ? answer["creationTime"] : Json();
  // Used when the answer gives no time, null or "". The text is in the form parse_date reads, so
  // day() and iso() work on the stored copy.
  if (empty_time(when)) when = format_utc(now(), "%Y-%m-%dT%H:%M:%S+00:00");
  return {{"creationTime", when}, {"prefixes", prefixes}};
}

}  // namespace zelto::ranges
