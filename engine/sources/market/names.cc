// Where a site's market files live and the two forms of names: the bare
// form in which domains are compared and stored, and the safe form of the
// names of paid requests (and so of their recorded answers).
#include "core/text.h"
#include "folders/paths/paths.h"
#include "market.h"

namespace zelto::market {

namespace {

constexpr std::size_t KEY_CHARS = 253;  // of a site key
constexpr std::size_t SAFE_CHARS = 60;  // of a safe name

bool key_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

bool safe_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

// The engine's one data folder rule on this computer: ZELTO_DATA when set
// and not empty, else the program's data folder, so the window, the
// terminal command and this module agree.
std::string data_dir() {
  return paths::data_dir();
}

std::string bare(std::optional<std::string_view> h) {
  std::string s = lower(strip(h.value_or("")));
  std::string_view v = s;
  if (v.starts_with("https://"))
    v.remove_prefix(8);
  else if (v.starts_with("http://"))
    v.remove_prefix(7);
  if (v.starts_with("www.")) v.remove_prefix(4);
  v = v.substr(0, v.find('/'));
  v = v.substr(0, v.find(':'));
  return std::string(v);
}

std::string safe(std::string_view s) {
  std::string low = lower(s), out;
  bool in_run = false;
  for (char c : low) {
    if (safe_char(c)) {
      out += c;
      in_run = false;
    } else if (!in_run) {
      out += '-';
      in_run = true;
    }
  }
  out = out.substr(0, SAFE_CHARS);
  return strip_chars(out, "-");
}

std::string folder(const std::string& host) {
  std::string key;
  for (char c : bare(host))
    if (key_char(c)) key += c;
  key = key.substr(0, KEY_CHARS);
  // An empty key would name the market folder itself, "." and ".." the
  // folder or the data folder: never a site's.
  if (key.empty() || key == "." || key == "..")
    throw Error("The market needs a site's host name, such as example.com; \"" + host +
                "\" is none, so it has no market folder.");
  std::filesystem::path p = std::filesystem::path(data_dir()) / "market" / key;
  std::filesystem::create_directories(p);
  return p.string();
}

}  // namespace zelto::market
