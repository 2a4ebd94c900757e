// What a pack request asks for: its parts, the workbook's detail and its
// folder, each refused with a sentence when it cannot be read.
#include <algorithm>

#include "client_pack.h"
#include "core/errors.h"

namespace zelto::client_pack {

namespace {

// Reads a request map into a Choice and throws an Error with a sentence for the user at the first
// thing it cannot accept. asked_parts collects the part names from a list or a map and refuses
// unknown ones; choice_of then puts them in the order of PARTS and adds the detail and the folder.
// Nothing here touches the disk, so a folder that passes may still not exist.
std::string known_parts() {
  std::string out;
  for (const auto& p : PARTS) out += (out.empty() ? "" : ", ") + std::string(p.key);
  return out;
}

bool is_part(std::string_view key) {
  return std::any_of(std::begin(PARTS), std::end(PARTS),
                     [&](const PartName& p) { return p.key == key; });
}

// A list names the parts directly, while a map switches them on: {"pdf": true, "xlsx": false} asks
// for "pdf" alone. A known part with a value other than true, even 1, counts as off. Null gives an
// empty list, which choice_of refuses later.
std::vector<std::string> asked_parts(const Json& parts) {
  std::vector<std::string> asked;
  if (parts.is_array()) {
    for (const Json& p : parts) {
      if (!p.is_string()) {
        throw Error("The client pack's parts are not texts; send part names such as \"pdf\".");
      }
      asked.push_back(p.get<std::string>());
    }
  } else if (parts.is_object()) {
    for (const auto& [key, on] : parts.items()) {
      if (key == "detail") continue;  // the workbook's choice, not a part
      // An unknown key is kept, to be refused below.
      if (!is_part(key) || (on.is_boolean() && on.get<bool>())) asked.push_back(key);
    }
  } else if (!parts.is_null()) {
    throw Error("The client pack's parts are neither a list nor a map; send [\"pdf\", \"xlsx\"].");
  }
  for (const std::string& key : asked) {
    if (!is_part(key)) {
      throw Error("The client pack has no part \"" + key + "\"; choose among " + known_parts() +
                  ".");
    }
  }
  return asked;
}

}  // namespace

// False for an unknown key as well as for a part not chosen.
bool Choice::has(std::string_view key) const {
  return std::find(parts.begin(), parts.end(), key) != parts.end();
}

Choice choice_of(const Json& input) {
  if (!input.is_object()) {
    throw Error("The client pack's input is not a map; send the parts and \"to\" as a map.");
  }
  Choice c;
  auto parts = input.find("parts");
  std::vector<std::string> asked = asked_parts(parts == input.end() ? Json() : *parts);
  // Walking PARTS rather than the request fixes the order and removes duplicates: "pdf" sent twice
  // is kept once.
  for (const auto& p : PARTS) {
    if (std::find(asked.begin(), asked.end(), p.key) != asked.end()) c.parts.emplace_back(p.key);
  }
  if (c.parts.empty()) {
    throw Error(
        "The client pack needs one part at least; choose the PDF, the workbook, the tickets, "
        "the import files or the flagged URLs.");
  }
  // A "detail" beside "parts" wins over one inside the map. This holds even when the outer one is
  // null: the inner one is then not looked at, and the Choice keeps its initial detail.
  const Json* detail = nullptr;
  if (input.contains("detail")) detail = &input["detail"];
  if (!detail && parts != input.end() && parts->is_object() && parts->contains("detail"))
    detail = &(*parts)["detail"];
  if (detail && !detail->is_null()) {
    if (!detail->is_boolean()) {
      throw Error(
          "The client pack's \"detail\" is not true or false; send true for a sheet per "
          "check.");
    }
    c.detail = detail->get<bool>();
  }
  auto to = input.find("to");
  if (to != input.end() && !to->is_null()) {
    if (!to->is_string()) throw Error("The client pack's \"to\" is not a text; send a folder.");
    c.to = to->get<std::string>();
  }
  // A relative path would depend on the process's working directory, so it is refused. A missing,
  // null or empty "to" passes and leaves the folder empty for the caller to deal with.
  if (!c.to.empty() && !std::filesystem::path(c.to).is_absolute()) {
    throw Error("The client pack's folder \"" + c.to +
                "\" is not a full path; choose the folder again in Save To.");
  }
  return c;
}

}  // namespace zelto::client_pack
