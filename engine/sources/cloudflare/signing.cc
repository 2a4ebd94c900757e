// AWS Signature Version 4 for R2's S3 API, the R2 key pair of a token and
// the R2 endpoint.
#include <algorithm>
#include <cstdlib>

#include "cloudflare.h"
#include "core/digest.h"
#include "core/percent.h"
#include "core/text.h"
#include "core/url_split.h"

namespace zelto::cloudflare {
namespace {

// Builds the headers of one signed S3 request. The signer collects the headers, writes the request
// in canonical form, hashes that into the text to sign, and signs it with a key derived from the
// secret, day, region and service. Method, path, query, headers and payload all enter the
// signature, so the request sent must match what was passed in. Two small functions beside it
// supply the key pair and the base address.
constexpr std::string_view kAlgorithm = "AWS4-HMAC-SHA256";
constexpr std::string_view kTerminator = "aws4_request";
constexpr std::string_view kR2Domain = ".r2.cloudflarestorage.com";

std::string utc(std::time_t t, const char* format) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

// Keeps one entry per name, since a repeated name would be signed twice. Only the new name is
// lowered here, so names already in the set must be lower case.
void set_header(HeaderSet& set, std::string name, std::string value) {
  name = ascii_lower(name);
  for (auto& [n, v] : set) {
    if (n == name) {
      v = std::move(value);
      return;
    }
  }
  set.emplace_back(std::move(name), std::move(value));
}

// The query as form data, sorted by name then value, each re-encoded.
std::string canonical_query(std::string_view query) {
  // Empty pieces are dropped and a name without "=" gets an empty value: "b=2&&a" becomes
  // "a=&b=2".
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  while (start <= query.size()) {
    auto amp = query.find('&', start);
    auto piece = query.substr(start, amp == std::string_view::npos ? query.npos : amp - start);
    if (!piece.empty()) {
      auto eq = piece.find('=');
      pairs.emplace_back(
          percent_decode(piece.substr(0, eq), true),
          eq == std::string_view::npos ? "" : percent_decode(piece.substr(eq + 1), true));
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  std::sort(pairs.begin(), pairs.end());
  std::string out;
  for (const auto& [name, value] : pairs)
    out += (out.empty() ? "" : "&") + percent_encode(name, "") + "=" + percent_encode(value, "");
  return out;
}

std::string squeezed(std::string_view value) {
  return collapse_whitespace(value);
}

}  // namespace

HeaderSet sigv4(std::string_view method, std::string_view url, std::string_view key_id,
                std::string_view secret, const SignOptions& o) {
  UrlSplit u = url_split(url);
  std::time_t t = o.now.value_or(std::time(nullptr));
  // Both texts come from one clock reading, so the day in the scope agrees with x-amz-date even
  // around midnight.
  auto when = utc(t, "%Y%m%dT%H%M%SZ"), day = utc(t, "%Y%m%d");
  auto payload_hash = sha256_hex(o.payload);
  HeaderSet set = {
      {"host", u.netloc}, {"x-amz-content-sha256", payload_hash}, {"x-amz-date", when}};
  for (const auto& [name, value] : o.headers) set_header(set, name, value);

  // Sorting a copy leaves the returned set in its own order, while the canonical form needs
  // ascending names.
  HeaderSet sorted = set;
  std::sort(sorted.begin(), sorted.end());
  std::string canonical_headers, signed_headers;
  for (const auto& [name, value] : sorted) {
    // Each header line ends in a newline and the request adds one more, which makes the blank line
    // required before the signed names.
    canonical_headers += name + ":" + squeezed(value) + "\n";
    signed_headers += (signed_headers.empty() ? "" : ";") + name;
  }
  std::string path = u.path.empty() ? "/" : u.path;
  std::string request = std::string(method) + "\n" + percent_encode(path, "/") + "\n" +
                        canonical_query(u.query) + "\n" + canonical_headers + "\n" +
                        signed_headers + "\n" + payload_hash;
  std::string scope = day + "/" + o.region + "/" + o.service + "/" + std::string(kTerminator);
  std::string to_sign =
      std::string(kAlgorithm) + "\n" + when + "\n" + scope + "\n" + sha256_hex(request);
  // Each result is the key of the next step, so the order must stay day, region, service,
  // terminator, as in the scope.
  std::string key = hmac_sha256("AWS4" + std::string(secret), day);
  key = hmac_sha256(key, o.region);
  key = hmac_sha256(key, o.service);
  key = hmac_sha256(key, kTerminator);
  // Added after signing, so the authorization header is not among the signed names.
  set.emplace_back("authorization", std::string(kAlgorithm) + " Credential=" + std::string(key_id) +
                                        "/" + scope + ", SignedHeaders=" + signed_headers +
                                        ", Signature=" + hmac_sha256_hex(key, to_sign));
  return set;
}

std::pair<std::string, std::string> r2_keys(std::string_view token, std::string_view token_id) {
  return {std::string(token_id), sha256_hex(token)};
}

std::string r2_endpoint(std::string_view account) {
  const char* env = std::getenv("ZELTO_R2_ENDPOINT");
  // A variable that is set but empty counts as unset.
  if (env && *env) return env;
  return "https://" + std::string(account) + std::string(kR2Domain);
}

}  // namespace zelto::cloudflare
