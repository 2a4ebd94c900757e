// The page's files, compiled into the program as a table of zstd frames
// (generated at build time from ui/ by zelto_pack_assets).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelto::app {

struct Asset {
  const char* path;  // URL path, "/index.html"
  const unsigned char* data;
  std::size_t size;           // compressed
  std::size_t raw_size;       // decompressed
  const char* type;           // content type
  const char* script_hashes;  // " 'sha256-…'" of inline scripts (HTML only)
};

extern const Asset kAssets[];
extern const std::size_t kAssetCount;

// The asset for a URL path: "/" and unknown paths give /index.html.
const Asset& find_asset(std::string_view path, bool* found = nullptr);

// The decompressed bytes.
std::string inflate(const Asset& asset);

// The Content Security Policy sent with an asset.
std::string security_policy(const Asset& asset);

}  // namespace zelto::app
