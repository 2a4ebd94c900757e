// Names from outside (run folder names, host keys, file names) become one
// path component only after this check: no "/", "\", "." or "..", no NUL or
// control characters, not empty, at most 255 bytes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zelto {

bool is_safe_component(std::string_view name);

// Throws UnsafeNameError: 'The run name "../x" is not a single folder name;
// use a name without "/", "\", "..", or control characters.' where `what`
// is "run name", "host key", "file name"…
void require_safe_component(std::string_view name, std::string_view what);

// parent / name after require_safe_component.
std::filesystem::path safe_child(const std::filesystem::path& parent, std::string_view name,
                                 std::string_view what);

// The text that stands for a site (or any name) inside the name of a file
// Zelto writes for people (a workbook, a report, a client pack), so that
// the file copies to any disk: every run of the nine characters a FAT or
// Windows disk refuses (\ / : * ? " < > |) becomes one space, white space
// runs become one space, the ends are trimmed; "crawl" when nothing is
// left. "127.0.0.1:45939" gives "127.0.0.1 45939", "example.com/shop"
// gives "example.com shop". Every export names its files through this.
std::string file_name_part(std::string_view text);

}  // namespace zelto
