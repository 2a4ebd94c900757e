// The subdomain lookup's readers of what it is given: the site text, the
// certificate the site shows, the addresses its stored crawls link to, and
// each candidate's home page answer. The first byte picks the answer's
// status and media type (its low six bits) and whether the certificate is
// the rest's bytes as DER (bit 6) or the rest as PEM text; the first line
// after it is the site text, and each further line is a name on the
// certificate, an address linked to and an answer's final address at once.
// Every candidate is a host below the site, found by the certificate, the
// links or both; every answer is either a page of its own or a sentence.
//
// Dictionary: subdomains.dict
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base64.h"
#include "core/errors.h"
#include "core/http.h"
#include "core/peer_names.h"
#include "crawl/crawler/net/subdomain_reading.h"

namespace {

namespace reading = zelto::crawl::subdomain_reading;

constexpr int STATUSES[] = {200, 301, 404, 0, 503, 200, 999, -1};
constexpr std::string_view TYPES[] = {"text/html; charset=utf-8",   "application/json", "",
                                      "APPLICATION/XHTML+XML",      "text/plain",       "text/htm",
                                      "image/svg+xml; x=text/html", "TEXT/HTML"};

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string pem_of_der(std::string_view der) {
  std::string b64 = zelto::base64_encode(der), pem = "-----BEGIN CERTIFICATE-----\n";
  for (std::size_t i = 0; i < b64.size(); i += 64) pem += b64.substr(i, 64) + "\n";
  return pem + "-----END CERTIFICATE-----\n";
}

bool plain_host(const std::string& host) {
  return !host.empty() &&
         host.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-") == std::string::npos &&
         host.find("..") == std::string::npos && host.front() != '.' && host.front() != '-';
}

void check_site(const reading::Site& site) {
  if (!plain_host(site.name) || site.name.find('.') == std::string::npos) __builtin_trap();
  if (site.name.back() == '.' || site.port < 0 || site.port > 65535) __builtin_trap();
}

void check_candidates(const reading::Site& site, const std::map<std::string, zelto::Json>& from) {
  for (const auto& [host, sources] : from) {
    if (!reading::below(host, site) || !plain_host(host)) __builtin_trap();
    if (!host.ends_with("." + site.name) || host == "www." + site.name) __builtin_trap();
    if (!sources.is_array() || sources.empty() || sources.size() > 2) __builtin_trap();
    for (const auto& s : sources) {
      if (s != "certificate" && s != "links") __builtin_trap();
    }
    if (sources.size() == 2 && (sources[0] != "certificate" || sources[1] != "links")) {
      __builtin_trap();
    }
  }
}

void check_answer(const zelto::Json& record, int status) {
  const bool html = record.contains("html"), error = record.contains("error");
  if (html == error || !record.contains("host") || !record.contains("from")) __builtin_trap();
  if (html && status != 200) __builtin_trap();
  if (error) {
    const std::string& sentence = record["error"].get_ref<const std::string&>();
    if (sentence.empty() || sentence.back() != '.') __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pick = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> lines = lines_of(text);
  reading::Site site;
  try {
    site = reading::site_of(lines[0]);
  } catch (const zelto::Error&) {
    return 0;  // the lookup refuses such a text with its sentence
  }
  check_site(site);
  const std::string_view rest = text.substr(std::min(text.size(), lines[0].size() + 1));
  std::vector<std::string> names =
      zelto::http::certificate_dns_names((pick & 0x40) ? pem_of_der(rest) : std::string(rest));
  for (const std::string& name : names) {
    if (name.empty() || name.find('\0') != std::string::npos) __builtin_trap();
    if (name.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) __builtin_trap();
  }
  std::set<std::string> linked;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    names.push_back(lines[i]);
    std::string host = zelto::http::host_of(lines[i]);
    if (!host.empty()) linked.insert(host);
  }
  const auto from = reading::candidates(site, names, linked);
  check_candidates(site, from);
  const int status = STATUSES[pick % 8];
  for (std::size_t i = 1; i < lines.size(); ++i) {
    zelto::http::Response answer;
    answer.status = status;
    answer.url = lines[i];
    answer.headers.add("Content-Type", std::string(TYPES[(pick / 8) % 8]));
    check_answer(reading::answer_record(site, "shop." + site.name, zelto::Json::array(), answer),
                 status);
  }
  return 0;
}
