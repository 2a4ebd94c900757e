// File names of the exported pages: folders follow the address path, the
// query joins the last name, and a name already given (in any letter case)
// takes the next number: "blog.md", then "blog-2.md".
//
// Two departures keep every name writable:
//  - a file never takes the name of a folder of another page, nor a folder
//    the name of a file ("/a" gives "a.md", then "/a.md/b" goes to
//    "a.md-2/b.md"; the other way round, "/a" gets "a-2.md");
//  - no component passes 255 bytes (the file system's limit): a folder is
//    cut at a character boundary, and the last name leaves room for its
//    number and ".md".
#include "core/reference.h"
#include "core/text.h"
#include "markdown.h"

namespace zelto::markdown {

namespace {

constexpr std::string_view INDEX = "_index.md";
constexpr std::size_t kSegmentChars = 80, kQueryChars = 40;
constexpr std::size_t kNameBytes = 255;
// Room the last name keeps for "-" and a number, and ".md".
constexpr std::size_t kNumberRoom = 8, kExtension = 3;

// Python's \w: letters and numbers of any script, and the underscore.
bool is_word(char32_t cp) {
  if (cp < 0x80) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') ||
           cp == '_';
  }
  std::string cat = unicode_category(cp);
  return !cat.empty() && (cat[0] == 'L' || cat[0] == 'N');
}

// Every run of characters outside keep() replaced by one hyphen, hyphens
// trimmed from both ends, the first `limit` characters kept.
template <typename Keep>
std::u32string slug(const std::u32string& in, Keep keep, std::size_t limit) {
  std::u32string out;
  bool run = false;
  for (char32_t cp : in) {
    if (keep(cp)) {
      if (run) out.push_back(U'-');
      run = false;
      out.push_back(cp);
    } else {
      run = true;
    }
  }
  if (run) out.push_back(U'-');
  std::size_t a = out.find_first_not_of(U'-');
  if (a == std::u32string::npos) return {};
  std::size_t b = out.find_last_not_of(U'-');
  return out.substr(a, b - a + 1).substr(0, limit);
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(std::string_view s) {
  std::string bytes;
  bytes.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
      i += 2;
    } else {
      bytes.push_back(s[i]);
    }
  }
  return repair_utf8(bytes);
}

// s cut to at most n bytes at a character boundary.
std::string cut_bytes(std::string s, std::size_t n) {
  if (s.size() <= n) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  s.resize(n);
  return s;
}

std::string path_without_extension(std::string path) {
  static constexpr std::string_view ENDINGS[] = {".html", ".htm", ".php", ".aspx", ".asp", ".jsp"};
  std::string low = ascii_lower(path);
  for (std::string_view e : ENDINGS) {
    if (low.ends_with(e)) {
      path.resize(path.size() - e.size());
      break;
    }
  }
  return path.empty() ? "index" : path;
}

std::vector<std::string> segments_of(const std::string& path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    std::u32string seg = slug(
        to_u32(path.substr(start, slash == std::string::npos ? slash : slash - start)),
        [](char32_t c) { return is_word(c) || c == U'.' || c == U'-'; }, kSegmentChars);
    std::string s = from_u32(seg);
    out.push_back(s.empty() || s == "." || s == ".." ? "page" : s);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

std::string joined(const std::vector<std::string>& segs, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += "/";
    out += segs[i];
  }
  return out;
}

bool taken(const NameSet& used, const std::string& name) {
  std::string low = lower(name);
  return used.count(low) > 0 || used.count(low + "/") > 0;
}

}  // namespace

NameSet new_name_set() {
  return NameSet{std::string(INDEX)};
}

std::string file_name(std::string_view url, NameSet& used) {
  Reference r = split_reference(url);
  std::string path = percent_decoded(r.path);
  std::size_t a = path.find_first_not_of('/');
  path = a == std::string::npos ? "" : path.substr(a, path.find_last_not_of('/') - a + 1);
  std::vector<std::string> segs = segments_of(path_without_extension(path));

  if (r.query && !r.query->empty()) {
    std::u32string q = slug(to_u32(repair_utf8(*r.query)), is_word, kQueryChars);
    segs.back() += "-" + from_u32(q);
  }
  for (std::size_t i = 0; i + 1 < segs.size(); ++i) segs[i] = cut_bytes(segs[i], kNameBytes);
  segs.back() = cut_bytes(segs.back(), kNameBytes - kNumberRoom - kExtension);

  // A folder that is already another page's file takes the next number.
  for (std::size_t i = 0; i + 1 < segs.size(); ++i) {
    std::string original = segs[i];
    for (int n = 2; used.count(lower(joined(segs, i + 1))) > 0; ++n) {
      segs[i] = cut_bytes(original, kNameBytes - kNumberRoom) + "-" + std::to_string(n);
    }
  }
  std::string stem = joined(segs, segs.size());
  std::string candidate = stem + ".md";
  for (int n = 2; taken(used, candidate); ++n) candidate = stem + "-" + std::to_string(n) + ".md";

  std::string low = lower(candidate);
  used.insert(low);
  for (std::size_t slash = low.find('/'); slash != std::string::npos;
       slash = low.find('/', slash + 1)) {
    used.insert(low.substr(0, slash + 1));
  }
  return candidate;
}

}  // namespace zelto::markdown
