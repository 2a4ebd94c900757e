// A crawl that ran out of disk space: told apart from other faults, and
// said in words with the room it needs.
#pragma once

#include <exception>
#include <filesystem>
#include <string>

namespace zelto::crawl {

// True when the error says the disk holding the crawl is full.
bool disk_full(const std::exception& e, const std::filesystem::path& out);

// What happened, the room the crawl needs to save (about the size of its
// database again, which saving rewrites) and that Resume continues it.
std::string disk_full_sentence(const std::filesystem::path& out);

}  // namespace zelto::crawl
