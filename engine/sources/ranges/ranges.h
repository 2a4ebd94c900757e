// The published address lists of the search and AI bots' operators, read
// from disk. Each list has a shipped copy (<engine>/ranges/<list>.json) and
// may have an updated copy in own_dir(); readers take the updated copy when
// one exists.
//
//   for (const Network& n : nets("bing")) if (n.holds(address)) ...
//   Json lists = status();   // one entry per list: copy, date, prefix count
//
// Nothing here downloads or writes a file, and nothing is cached: every call
// reads the files again, so a fresh copy is seen by the next call.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"

namespace zelto::ranges {

// One published list: its file name, its operator and the address the
// operator publishes it at (host from the outside-address table).
struct Source {
  std::string_view list, operator_name, host_setting, path;
};

// In the order of downloading and of status().
inline constexpr std::array<Source, 12> SOURCES = {{
    {"google-googlebot", "Google", "GOOGLE_DEVELOPERS",
     "/static/crawling/ipranges/common-crawlers.json"},
    {"google-special", "Google", "GOOGLE_DEVELOPERS",
     "/static/crawling/ipranges/special-crawlers.json"},
    {"google-userfetch", "Google", "GOOGLE_DEVELOPERS",
     "/static/crawling/ipranges/user-triggered-fetchers.json"},
    {"google-userfetch2", "Google", "GOOGLE_DEVELOPERS",
     "/static/crawling/ipranges/user-triggered-fetchers-google.json"},
    {"bing", "Microsoft", "BING", "/toolbox/bingbot.json"},
    {"openai-gptbot", "OpenAI", "OPENAI", "/gptbot.json"},
    {"openai-searchbot", "OpenAI", "OPENAI", "/searchbot.json"},
    {"openai-chatgptuser", "OpenAI", "OPENAI", "/chatgpt-user.json"},
    {"anthropic", "Anthropic", "CLAUDE", "/crawling/bots.json"},
    {"perplexity-bot", "Perplexity", "PERPLEXITY", "/perplexitybot.json"},
    {"perplexity-user", "Perplexity", "PERPLEXITY", "/perplexity-user.json"},
    {"meta-as32934", "Meta", "RIPE_STAT", "/data/announced-prefixes/data.json?resource=AS32934"},
}};

// The full address of a source's published list.
std::string address_of(const Source& source);

// An IPv4 or IPv6 network: version 4 or 6, the network address (bytes in
// network order, host bits cleared) and the prefix length.
struct Network {
  int version = 4;
  std::array<std::uint8_t, 16> bytes{};
  int length = 0;

  // Whether `address` (an IP address text of the same version) lies inside.
  bool holds(std::string_view address) const;
  std::string text() const;  // "192.0.2.0/24"
};

// Parses "address/length" or a bare address; host bits are accepted and
// cleared. Throws ParseError with a sentence for a text that is no network.
Network parse_network(std::string_view text);

// The folder of updated copies: ZELTO_RANGES_DIR, else <runs>/_ranges with
// runs = ZELTO_RUNS or <engine>/runs. Creates nothing.
std::filesystem::path own_dir();
// The folder of the shipped copies, <engine>/ranges.
std::filesystem::path shipped_dir();
// The copy of a list to read and "updated" or "shipped" (the shipped path
// even when that file is missing).
std::pair<std::filesystem::path, std::string> path_of(std::string_view list);

// The networks of one list in file order. Throws when the copy cannot be
// read or parsed or a prefix is not a network.
std::vector<Network> nets(std::string_view list);

// The widest prefixes an answer may hold (/8 for IPv4, /16 for IPv6).
inline constexpr int WIDEST_V4 = 8;
inline constexpr int WIDEST_V6 = 16;

// An operator's answer (raw JSON bytes) in the stored form: creationTime
// (the answer's, else the current UTC time) and the prefixes unchanged.
// Meta's list is built from the routing data's announced prefixes. Throws
// ParseError when the answer is malformed, holds no prefixes or has an
// entry that is not a network or is wider than WIDEST_V4 / WIDEST_V6.
Json normal(std::string_view list, std::string_view raw);

// One entry per SOURCES row: list, operator, source, copy ("updated",
// "shipped" or "missing"), then, when the file reads, dated, iso, prefixes.
Json status();
// How to get the lists a status() has as "missing", a sentence naming
// them; "" when none is missing.
std::string missing_note(const Json& lists);

// Downloads every list of SOURCES in order, one at a time, through the
// shared outside-service client, and stores each that normalises as
// <into>/<list>.json (written to <list>.json.tmp, then renamed). `into`
// empty: own_dir(), created when missing. Returns
//   {"updated_on": "May 1, 2025, 3:07 PM CDT",
//    "failed": {list: "<kind>: <message>"},   // table order; the old copy stays
//    "lists": status()}
// Throws only when the folder cannot be made or a list cannot be written.
// `pause` (seconds) waits after each written list; empty: sleep.
Json update(const std::filesystem::path& into = {}, const std::function<void(double)>& pause = {});

// The longest answer a list may be, in bytes.
inline constexpr std::size_t MAX_LIST_BYTES = 16u << 20;

// A list's creationTime in words ("December 9, 2024"); the value's own text
// when it is not a date, "no date in the list" when it is empty.
std::string day(const Json& creation_time);
// The same as YYYY-MM-DD, or nothing when it is not a date.
std::optional<std::string> iso(const Json& creation_time);

}  // namespace zelto::ranges
