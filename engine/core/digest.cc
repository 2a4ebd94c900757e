#include "core/digest.h"

#include <cstdint>

#include <nettle/hmac.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>

// Nettle rather than OpenSSL: a digest through OpenSSL's EVP interface
// loads its default provider and configuration on first use, some
// megabytes of code and tables touched in every process that hashes once.

namespace zelto {

namespace {

const std::uint8_t* bytes_of(std::string_view data) {
  return reinterpret_cast<const std::uint8_t*>(data.data());
}

std::string hex_of(const std::uint8_t* out, std::size_t n) {
  return hex(std::string_view(reinterpret_cast<const char*>(out), n));
}

}  // namespace

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

std::string sha1_hex(std::string_view data) {
  sha1_ctx ctx;
  sha1_init(&ctx);
  sha1_update(&ctx, data.size(), bytes_of(data));
  std::uint8_t out[SHA1_DIGEST_SIZE];
  sha1_digest(&ctx, sizeof out, out);
  return hex_of(out, sizeof out);
}

std::string sha256_hex(std::string_view data) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, data.size(), bytes_of(data));
  std::uint8_t out[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, sizeof out, out);
  return hex_of(out, sizeof out);
}

std::string hmac_sha256(std::string_view key, std::string_view data) {
  hmac_sha256_ctx ctx;
  hmac_sha256_set_key(&ctx, key.size(), bytes_of(key));
  hmac_sha256_update(&ctx, data.size(), bytes_of(data));
  std::uint8_t out[SHA256_DIGEST_SIZE];
  hmac_sha256_digest(&ctx, sizeof out, out);
  return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

std::string hmac_sha256_hex(std::string_view key, std::string_view data) {
  return hex(hmac_sha256(key, data));
}

}  // namespace zelto
