// A file of URLs to crawl (one or more per line, in any text around them).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zelto::crawl {

// The http(s) addresses of the file, each once, in order of first
// appearance: from each line the first run that begins with "http://" or
// "https://" up to white space, a comma, a semicolon, a quote, "<" or ">".
// skip_first leaves out a title line. Throws zelto::FileError when the file
// cannot be read.
std::vector<std::string> list_urls(const std::filesystem::path& path, bool skip_first = false);

}  // namespace zelto::crawl
