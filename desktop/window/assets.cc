#include "window/assets.h"

#include <zstd.h>

#include <stdexcept>

namespace zelto::app {

const Asset& find_asset(std::string_view path, bool* found) {
  if (path.empty() || path == "/") path = "/index.html";
  const Asset* index = nullptr;
  for (std::size_t i = 0; i < kAssetCount; ++i) {
    if (path == kAssets[i].path) {
      if (found) *found = true;
      return kAssets[i];
    }
    if (std::string_view(kAssets[i].path) == "/index.html") index = &kAssets[i];
  }
  if (found) *found = false;
  if (!index) throw std::runtime_error("The page's index.html is missing from the program.");
  return *index;
}

std::string inflate(const Asset& asset) {
  std::string out(asset.raw_size, '\0');
  std::size_t n = ZSTD_decompress(out.data(), out.size(), asset.data, asset.size);
  if (ZSTD_isError(n) || n != asset.raw_size)
    throw std::runtime_error(std::string("The page file ") + asset.path + " is damaged.");
  return out;
}

std::string security_policy(const Asset& asset) {
  // The page runs only its own files; crawled text shown in it can never
  // bring a script along. Images may come from the web (site icons).
  return std::string("default-src 'self'; script-src 'self'") + asset.script_hashes +
         "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: https: http:; "
         "font-src 'self' data:; connect-src 'self'; media-src 'self' data: blob:; "
         "object-src 'none'; frame-src 'none'; child-src 'none'; base-uri 'none'; "
         "form-action 'none'; frame-ancestors 'none'";
}

}  // namespace zelto::app
