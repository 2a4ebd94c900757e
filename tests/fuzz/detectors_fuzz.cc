// The bot-protection detector and the platform detector over any answer:
// the first two bytes are the status, then header lines ("Name: value")
// up to a blank line, then the body; in the body a NUL byte parts the
// page from a robots.txt and a second one the robots.txt from the page's
// address. Each detector names what it finds or nothing; only an address
// whose host cannot be split may refuse, with the detector's own error.
//
// Dictionary: json.dict
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "crawl/access/access.h"
#include "crawl/platforms/platforms.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The header lines before the first blank line, and where the body starts.
Pairs headers_of(std::string_view text, std::size_t& body) {
  Pairs out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line == "\r") break;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    out.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  body = std::min(at, text.size());
  return out;
}

// The part of text before the n-th NUL byte after the (n-1)-th.
std::string_view part(std::string_view text, int n) {
  std::size_t from = 0;
  for (int i = 0; i < n; ++i) {
    const std::size_t nul = text.find('\0', from);
    if (nul == std::string_view::npos) return {};
    from = nul + 1;
  }
  const std::size_t nul = text.find('\0', from);
  return text.substr(from, nul == std::string_view::npos ? std::string_view::npos : nul - from);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int status = (data[0] << 8 | data[1]) % 600;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  std::size_t at = 0;
  const Pairs headers = headers_of(text, at);
  const std::string_view body = text.substr(at);

  namespace access = zelto::access;
  const auto found = access::detect(status, headers, body);
  if (found && found->kind != "interactive" && found->kind != "challenge" &&
      found->kind != "block" && found->kind != "geo")
    __builtin_trap();
  const zelto::Json verdict = access::diagnose(status, headers, body);
  if (!verdict.is_null()) {
    if (!verdict.is_object() || !verdict.contains("code")) __builtin_trap();
    (void)access::describe(verdict, "https://www.example.com/");
    (void)access::head_for(verdict);
  }

  namespace platforms = zelto::platforms;
  try {
    const platforms::Hits hits =
        platforms::detect(headers, part(body, 0), part(body, 1), part(body, 2));
    for (const auto& hit : hits) {
      if (hit.key.empty() || !platforms::platform(hit.key)) __builtin_trap();
      (void)platforms::to_json(hit);
    }
    (void)platforms::said(hits);
    (void)platforms::primary(hits);
  } catch (const platforms::UrlSplitError&) {
  }
  return 0;
}
