// One-path-component check for names that come from outside.
#include "core/safe_name.h"

#include <cstdio>
#include <string>

#include "core/errors.h"
#include "core/text.h"

namespace zelto {

namespace {

constexpr std::size_t kMaxBytes = 255;   // NAME_MAX of Linux file systems
constexpr std::size_t kShownBytes = 80;  // how much of a bad name a message shows

// Takes an unsigned char so that UTF-8 bytes from 0x80 up do not turn negative and count as below
// 0x20.
bool is_control(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

// The name as a message shows it: control bytes as \xNN, long names cut.
std::string shown(std::string_view name) {
  std::string out;
  // The cut counts bytes of the name, not of the output: 80 control bytes show as 320 characters.
  for (std::size_t i = 0; i < name.size() && i < kShownBytes; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (is_control(c)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  if (name.size() > kShownBytes) out += "…";
  return out;
}

}  // namespace

bool is_safe_component(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > kMaxBytes) return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || is_control(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

void require_safe_component(std::string_view name, std::string_view what) {
  if (is_safe_component(name)) return;
  std::string head = "The " + std::string(what) + " \"" + shown(name) + "\"";
  // Length is tested first, so an overlong name that also holds a slash gets the message about its
  // length.
  if (name.size() > kMaxBytes) {
    throw UnsafeNameError(head + " is longer than 255 bytes; use a shorter name.");
  }
  throw UnsafeNameError(head +
                        " is not a single folder name; use a name without \"/\", \"\\\", "
                        "\"..\", or control characters.");
}

std::filesystem::path safe_child(const std::filesystem::path& parent, std::string_view name,
                                 std::string_view what) {
  // The check must come before the join: with an absolute right-hand side, the path operator /
  // drops the parent altogether.
  require_safe_component(name, what);
  return parent / std::string(name);
}

std::string file_name_part(std::string_view text) {
  constexpr std::string_view kRefused = "\\/:*?\"<>|";
  std::string out;
  bool in_run = false;
  for (char c : text.empty() ? std::string_view("crawl") : text) {
    const bool refused = kRefused.find(c) != std::string_view::npos;
    if (refused && !in_run) out += ' ';
    if (!refused) out += c;
    in_run = refused;
  }
  out = strip(collapse_whitespace(out));
  return out.empty() ? "crawl" : out;
}

}  // namespace zelto
