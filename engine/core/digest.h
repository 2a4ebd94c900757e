// SHA-1, SHA-256 and HMAC-SHA-256 digests, as lowercase hexadecimal text.
#pragma once

#include <string>
#include <string_view>

namespace zelto {

std::string sha1_hex(std::string_view data);
std::string sha256_hex(std::string_view data);
std::string hmac_sha256_hex(std::string_view key, std::string_view data);
// The 32 raw bytes of HMAC-SHA-256, for keys derived from other MACs.
std::string hmac_sha256(std::string_view key, std::string_view data);
std::string hex(std::string_view bytes);

}  // namespace zelto
