// Member names from another computer: `_safe` refuses every name that could
// reach outside the folder it is written into, and `portable` turns one part
// of a path into a name that every common file system accepts, Windows'
// included, so an installed crawl can be shared on again from anywhere.
//
//   portable("a:b?c") == "a-b-c"     portable("con.txt") == "con.txt-"
//   _safe("runs/../x") == false      _safe("data/a:b") == true
#include <array>

#include "core/text.h"
#include "share_files.h"

namespace zelto::share {

namespace {

// The device names Windows reserves (no "com0", no two digits).
const std::array<std::string_view, 22> WIN_RESERVED = {
    "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
    "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};

bool win_bad(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' ||
         c == '?' || c == '*';
}

}  // namespace

std::string portable(std::string_view part) {
  std::string out;
  out.reserve(part.size());
  for (char c : part) out.push_back(win_bad(static_cast<unsigned char>(c)) ? '-' : c);
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  if (out.empty()) out = "-";
  const std::string stem = ascii_lower(out.substr(0, out.find('.')));
  for (std::string_view reserved : WIN_RESERVED) {
    if (stem == reserved) return out + "-";
  }
  return out;
}

bool _safe(std::string_view name) {
  if (name.starts_with("/")) return false;
  if (name.find('\\') != name.npos) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = name.find('/', start);
    std::string_view piece = name.substr(start, slash == name.npos ? name.npos : slash - start);
    if (piece.empty() || piece == "." || piece == "..") return false;
    if (slash == name.npos) break;
    start = slash + 1;
  }
  const bool letter = name.size() >= 2 &&
                      ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
  return !(letter && name[1] == ':');
}

}  // namespace zelto::share
