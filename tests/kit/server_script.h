// Reads "_server.json": the special answers of a served folder.
//
// The file is one JSON object. Each key is a path ("/old", "/list?page=2")
// or a method and a path ("POST /form"); each value is one answer object or
// a list of them (successive requests get successive answers, the last one
// repeating). Fields of an answer, all optional:
//   "status"       number, 100-999 (default 200, or 302 with "location")
//   "location"     string: the Location header
//   "headers"      object: name -> string, or name -> list of strings
//   "body"         string: the body (default: the static file at the path)
//   "file"         string: the body read from this file, relative to the folder
//   "content_type" string
//   "retry_after"  number or string: the Retry-After header
//   "delay"        seconds before answering
//   "gzip"         true: the body goes gzip-compressed
//   "chunked"      true: the body goes with Transfer-Encoding: chunked
//   "drip"         {"bytes": n, "pause": seconds}: the body goes in slow pieces
//   "drop"         "close" or "reset": end the connection without an answer
// A key or field this reader does not know is an error, so a typo never
// silently serves the plain file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "answer.h"

namespace zelto::testkit {

struct ScriptEntry {
  std::string method;  // empty: every method
  std::string path;
  std::vector<Answer> answers;
};

inline constexpr const char* kServerScriptName = "_server.json";

// Parses the script text. root is the folder that "file" names are
// relative to. Throws zelto::ParseError with a sentence naming the key.
std::vector<ScriptEntry> parse_server_script(const std::string& text,
                                             const std::filesystem::path& root);

// Reads and parses root/_server.json; an empty list when there is none.
std::vector<ScriptEntry> load_server_script(const std::filesystem::path& root);

}  // namespace zelto::testkit
