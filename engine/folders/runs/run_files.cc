/*
 * Finds and opens the stored data of a run folder, and checks the addresses that crawls start
 * from. The readers of optional files answer null or an empty text when the content is unusable,
 * while crawl_folder throws. start_refusal works on the text alone: it cuts out the authority,
 * splits that into host and port, and returns the first objection it meets.
 */
#include "run_files.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

#include "core/errors.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "core/safe_name.h"
#include "core/site.h"
#include "folders/paths/paths.h"

namespace zelto::runs {

fs::path crawl_folder(const fs::path& runs, const std::string& run) {
  fs::path dir = paths::run_folder(runs, run);
  // The folder alone is not enough: crawl.sqlite must be a regular file in it, and a name with a
  // leading dot is refused even then.
  if (run.starts_with(".") || !fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Error("The crawl \"" + run + "\" is not stored in " + runs.string() +
                "; open a crawl from the list of sites.");
  }
  return dir;
}

std::string stored_base(const fs::path& run_dir, const std::string& setting) {
  if (!setting.empty()) return setting;
  // changes.json names its base first; its lists may be long, so only its
  // opening is read.
  constexpr std::size_t kOpening = 1024;
  constexpr std::string_view KEY = "\"compared_with\": \"";
  std::ifstream in(run_dir / "changes.json", std::ios::binary);
  if (!in) return {};
  std::string head(kOpening, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // Cuts the buffer to the bytes really read; a file shorter than 1024 bytes would otherwise leave
  // trailing NULs in the text searched.
  head.resize(static_cast<std::size_t>(in.gcount()));
  auto at = head.find(KEY);
  if (at == std::string::npos) return {};
  at += KEY.size();
  auto end = head.find('"', at);
  // No closing quote within the opening means the name was cut short, so it counts as none.
  if (end == std::string::npos) return {};
  std::string name = head.substr(at, end - at);
  // This raw search decodes no JSON escapes, so a name with a backslash is dropped rather than
  // returned misspelt.
  return name.find('\\') == std::string::npos && is_safe_component(name) ? name : std::string();
}

long long urls_fetched(sql::Db& db) {
  return db.scalar("SELECT count(*) FROM urls WHERE state IN ('fetched','failed')").as_int();
}

sql::Db open_crawl_db(const fs::path& run_dir) {
  sql::OpenOptions options;
  options.read_only = true;
  // With create off, a missing database is an error instead of a new empty file in the run folder.
  options.create = false;
  return sql::Db(run_dir / "crawl.sqlite", options);
}

Json read_json_file(const fs::path& file) {
  std::string text;
  try {
    if (!try_read_file(file, text)) return nullptr;
  } catch (const FileError&) {
    return nullptr;  // unreadable, or not a regular file (a FIFO would hang)
  }
  Json parsed = try_parse_json(text);
  // A file holding the JSON value null gives the same answer as a broken one; callers can't tell
  // them apart.
  return parsed.is_discarded() ? Json(nullptr) : parsed;
}

namespace {

// The network location of an address: no scheme, path or user.
std::string authority_of(const std::string& address) {
  auto scheme = address.find("://");
  std::string rest = scheme == std::string::npos ? address : address.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  auto at = rest.rfind('@');
  return at == std::string::npos ? rest : rest.substr(at + 1);
}

// "[::1]:8080" into "::1" and "8080"; a host without brackets is split at
// its last colon.
std::pair<std::string, std::string> host_and_port(const std::string& authority) {
  if (authority.starts_with("[")) {
    auto close = authority.find(']');
    // The bracket stays in the host here, so ipv6_key fails on it and start_refusal reports the
    // address.
    if (close == std::string::npos) return {authority, ""};
    std::string port = authority.substr(close + 1);
    return {authority.substr(1, close - 1), port.starts_with(":") ? port.substr(1) : port};
  }
  auto colon = authority.rfind(':');
  if (colon == std::string::npos) return {authority, ""};
  return {authority.substr(0, colon), authority.substr(colon + 1)};
}

// "ipv6-" and the eight groups of an IPv6 literal, "" when it is none.
std::string ipv6_key(const std::string& host) {
  in6_addr a{};
  if (::inet_pton(AF_INET6, host.c_str(), &a) != 1) return "";
  std::string key = "ipv6";
  char group[8];
  for (int i = 0; i < 16; i += 2) {
    // Joins two bytes, high one first, into a group without leading zeros: 0x20 and 0x01 give
    // "-2001". The longest, "-ffff", fits the buffer with its ending NUL.
    std::snprintf(group, sizeof group, "-%x", (a.s6_addr[i] << 8) | a.s6_addr[i + 1]);
    key += group;
  }
  return key;
}

}  // namespace

std::string host_key(const std::string& address) {
  return site_of(address).key();
}

std::string start_refusal(const std::string& address) {
  std::string lower = address;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!lower.starts_with("http://") && !lower.starts_with("https://")) {
    return "The start address \"" + address +
           "\" is not a web address the crawler can fetch; give a full address beginning with "
           "http:// or https://.";
  }
  const std::string authority = authority_of(address);
  auto [host, port] = host_and_port(authority);
  if (host.empty()) {
    return "The start address \"" + address +
           "\" names no host; give a full address such as https://example.com/.";
  }
  if (authority.starts_with("[") && ipv6_key(host).empty()) {
    return "The start address \"" + address + "\" holds \"[" + host +
           "]\", which is not an IPv6 address; write the address between the brackets in full, "
           "such as http://[::1]:8080/.";
  }
  if (port.empty()) return "";
  const bool digits =
      std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
  // The order matters: stol runs only on one to five digits, so it can neither throw nor overflow.
  // "65536" passes the length test and fails the last one; "000080" is refused for its length.
  if (!digits || port.size() > 5 || std::stol(port) < 1 || std::stol(port) > 65535) {
    return "The start address \"" + address + "\" names the port " + port +
           ", which no server can listen on; give a port from 1 to 65535, or none for the "
           "usual one.";
  }
  return "";
}

}  // namespace zelto::runs
