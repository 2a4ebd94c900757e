/*
 * Maps a decoded URL path to a file under a root folder and returns its bytes and content type.
 * find_static_file has safe_relative rebuild the path segment by segment, then asks the disk
 * whether the result is a folder or a regular file, and reads it only in the latter case. Refusals
 * and misses both come back as NotFound, not as an exception. The type comes from the file's
 * extension alone; its content is not looked at.
 */
#include "static_folder.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

#include "server_script.h"

namespace zelto::testkit {
namespace {

namespace fs = std::filesystem;

// Suffixes are in lower case with their dot, the form content_type_for compares. Only the last
// extension counts, so "a.tar.gz" is found under ".gz".
const std::pair<std::string_view, std::string_view> kContentTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".xml", "application/xml"},
    {".txt", "text/plain; charset=utf-8"},
    {".csv", "text/csv; charset=utf-8"},
    {".md", "text/markdown; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".avif", "image/avif"},
    {".ico", "image/x-icon"},
    {".pdf", "application/pdf"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".mp4", "video/mp4"},
    {".webm", "video/webm"},
    {".gz", "application/gzip"},
    {".zip", "application/zip"},
};

// Compared as prefixes, so "application/json; charset=utf-8" counts as text too.
const std::string_view kTextTypes[] = {
    "text/", "application/json", "application/xml", "image/svg+xml", "application/javascript",
};

std::string read_whole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The folder-relative path of a URL path, or empty when a segment is unsafe
// (parent references, hidden names, back slashes, NUL).
fs::path safe_relative(const std::string& decoded_path) {
  fs::path rel;
  std::string_view rest = decoded_path;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view seg = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    // Dropping empty segments turns "//a///b" into "a/b" and keeps the result relative. An
    // absolute path would replace the root when the two are joined.
    if (seg.empty()) continue;
    if (seg.front() == '.' || seg.find('\\') != std::string_view::npos ||
        seg.find('\0') != std::string_view::npos)
      return {};
    rel /= std::string(seg);
  }
  // "/" has no segments, yet an empty path means refusal, so the root folder itself is returned as
  // ".".
  return rel.empty() ? fs::path(".") : rel;
}

}  // namespace

std::string content_type_for(const fs::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  for (const auto& [suffix, type] : kContentTypes)
    if (ext == suffix) return std::string(type);
  return "application/octet-stream";
}

bool is_text_type(const std::string& content_type) {
  for (std::string_view prefix : kTextTypes)
    if (content_type.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

StaticLookup find_static_file(const fs::path& root, const std::string& decoded_path) {
  StaticLookup out;
  if (decoded_path.empty() || decoded_path.front() != '/') return out;
  fs::path rel = safe_relative(decoded_path);
  // Compared after the path is rebuilt, so "//_server.json" is caught as well. Only the script at
  // the root is held back: "/sub/_server.json" is looked up like other files.
  if (rel.empty() || rel == kServerScriptName) return out;
  fs::path file = root / rel;
  std::error_code ec;
  if (fs::is_directory(file, ec)) {
    // Without the slash, a browser would resolve the page's relative links against the parent
    // folder, so the caller is told to add it.
    if (decoded_path.back() != '/') {
      out.kind = StaticLookup::AddSlash;
      return out;
    }
    file /= "index.html";
  } else if (decoded_path.back() == '/') {
    return out;
  }
  // Also covers a folder that has no index.html.
  if (!fs::is_regular_file(file, ec)) return out;
  out.kind = StaticLookup::Found;
  out.body = read_whole(file);
  out.content_type = content_type_for(file);
  return out;
}

}  // namespace zelto::testkit
