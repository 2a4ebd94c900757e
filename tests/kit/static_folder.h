// Finds the file a URL path names inside a served folder, the way a plain
// web server does: "/a/" is "/a/index.html", "/a" naming a folder asks for
// the slash, anything outside the folder, hidden, or the folder's own
// "_server.json" is not found.
#pragma once

#include <filesystem>
#include <string>

namespace zelto::testkit {

struct StaticLookup {
  enum Kind { Found, NotFound, AddSlash } kind = NotFound;
  std::string body;
  std::string content_type;
};

// decoded_path is the request path with percent-escapes decoded, without the query.
StaticLookup find_static_file(const std::filesystem::path& root, const std::string& decoded_path);

// "text/css; charset=utf-8" for "a.css"; "application/octet-stream" when unknown.
std::string content_type_for(const std::filesystem::path& file);

// Whether a body of this type is text, where "{{origin}}" is filled in.
bool is_text_type(const std::string& content_type);

}  // namespace zelto::testkit
