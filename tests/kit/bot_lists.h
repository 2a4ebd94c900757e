// The bots' published address lists as an update stores them, one range
// each: every list the server log analysis reads, so it verifies the bots
// on them without a note of lists it could not read. The product downloads
// the lists; none ship, so a test that reads a log writes these into the
// folder ZELTO_RANGES_DIR names.
//
//   testkit::write_bot_lists(dir / "lists");
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

namespace zelto::testkit {

inline constexpr std::pair<std::string_view, std::string_view> BOT_LISTS[] = {
    {"google-googlebot", "66.249.64.0/19"},
    {"google-special", "192.0.2.0/28"},
    {"google-userfetch", "192.0.2.16/28"},
    {"google-userfetch2", "2001:db8:4860::/48"},
    {"bing", "157.55.39.0/24"},
    {"openai-gptbot", "20.15.240.64/28"},
    {"openai-searchbot", "20.42.10.176/28"},
    {"openai-chatgptuser", "23.98.142.176/28"},
    {"anthropic", "160.79.104.0/23"},
    {"perplexity-bot", "3.224.62.45/32"},
    {"perplexity-user", "44.208.221.197/32"},
    {"meta-as32934", "31.13.24.0/21"},
};

// Writes every list into `dir`, made when missing.
inline void write_bot_lists(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  for (const auto& [name, prefix] : BOT_LISTS) {
    const std::string key =
        prefix.find(':') != std::string_view::npos ? "ipv6Prefix" : "ipv4Prefix";
    std::ofstream(dir / (std::string(name) + ".json"), std::ios::binary)
        << R"({"creationTime": "2026-12-01T12:00:00Z", "prefixes": [{")" << key << R"(": ")"
        << prefix << "\"}]}";
  }
}

}  // namespace zelto::testkit
