// Base64 (RFC 4648): the standard alphabet with padding, and the URL-safe
// alphabet without padding that PKCE and JWTs use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelto {

std::string base64_encode(std::string_view bytes);
std::string base64url_encode(std::string_view bytes);  // "-" and "_", no "="

// Decodes standard base64 the way Python's base64.b64decode does without
// validation: characters outside the alphabet are skipped; nullopt for
// non-ASCII text or wrong padding.
std::optional<std::string> base64_decode(std::string_view text);

// Decodes URL-safe base64, padded or not; nullopt when it is not base64.
std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace zelto
