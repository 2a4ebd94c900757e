// Reading the stored lists: the networks of one list, the status of all.
#include "core/errors.h"
#include "core/files.h"
#include "entries.h"
#include "ranges.h"

namespace zelto::ranges {
namespace {

// A file without "prefixes" reads as an empty list, not as a failure.
Json prefixes_of(const Json& list) {
  if (list.is_object() && list.contains("prefixes")) return list["prefixes"];
  return Json::array();
}

}  // namespace

// A JSON error is thrown again with the path and the way to mend it. A failure to read the file
// passes through unchanged, and so does an error from parse_network, so one bad prefix fails the
// whole call instead of returning a shorter list.
std::vector<Network> nets(std::string_view list) {
  auto path = path_of(list).first;
  Json stored;
  try {
    stored = loads(read_file(path));
  } catch (const ParseError& e) {
    throw ParseError("The address list " + path.string() + " is not valid JSON (" + e.what() +
                     "); run the address list update to replace it.");
  }
  std::vector<Network> out;
  for (const auto& entry : prefixes_of(stored)) {
    // An entry without a usable prefix text is skipped here, whereas normal() refuses the whole
    // answer for it.
    auto text = prefix_of(entry);
    if (!text.empty()) out.push_back(parse_network(text));
  }
  return out;
}

Json status() {
  Json out = Json::array();
  for (const auto& s : SOURCES) {
    auto [path, copy] = path_of(s.list);
    Json entry = {{"list", s.list}, {"operator", s.operator_name}, {"source", address_of(s)}};
    Json stored;
    // A list that cannot be read or parsed does not end the loop. It is marked "missing", so that
    // word also covers a file that exists but is not valid JSON, and its entry has no dated, iso
    // or prefixes members.
    try {
      stored = loads(read_file(path));
    } catch (const Error&) {
      entry["copy"] = "missing";
      out.push_back(std::move(entry));
      continue;
    }
    Json when =
        stored.is_object() && stored.contains("creationTime") ? stored["creationTime"] : Json();
    auto on = iso(when);
    entry["copy"] = copy;
    entry["dated"] = day(when);
    // iso is null when creationTime is not a date, while dated still carries a text to show.
    entry["iso"] = on ? Json(*on) : Json();
    // Counts the stored entries without parsing them, so the number includes entries that nets()
    // would skip.
    entry["prefixes"] = prefixes_of(stored).size();
    out.push_back(std::move(entry));
  }
  return out;
}

// Takes the array status() returns. With bing and anthropic missing out of 12, the sentence starts
// "2 of the 12 bots' address lists (bing, anthropic) are not on this computer"; when all are
// missing, the names are left out.
std::string missing_note(const Json& lists) {
  std::string names;
  std::size_t missing = 0;
  for (const auto& l : lists) {
    if (l.value("copy", std::string()) != "missing") continue;
    names += (names.empty() ? "" : ", ") + l.value("list", std::string());
    ++missing;
  }
  if (missing == 0) return "";
  const std::string all = std::to_string(lists.size()) + " bots' address lists";
  const std::string which = missing == lists.size()
                                ? "None of the " + all + " is on this computer"
                                : std::to_string(missing) + " of the " + all + " (" + names + ") " +
                                      (missing == 1 ? "is" : "are") + " not on this computer";
  return which +
         " (Zelto ships none): until they are, their operators' bots are not verified by list. "
         "Update the lists in Technical, Logs (or run `bridge ranges update`): each is "
         "downloaded from its operator.";
}

}  // namespace zelto::ranges
