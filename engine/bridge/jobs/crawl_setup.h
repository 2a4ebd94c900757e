// What a crawl was set up with, kept in its run folder (setup.json) so that
// a resume goes on as the crawl began: the same user agent, the same
// fetching through Chrome, the same limit and the same steps after the
// crawl, unless the resume's own words (its changes) name another value.
//
//   crawl https://e.com/ --agent=googlebot --max=500   keeps
//   {"kept": ["--max=500", "--agent=googlebot"]}       and a plain
//   resume RUN                                         crawls as Googlebot
//                                                      up to 500 URLs.
#pragma once

#include <filesystem>

#include "../frame/words.h"

namespace zelto::bridge {

// The kept words of the run folder's record ("--name=value" or a flag's
// "--name"). A run folder made before the record: the crawl's identity its
// crawl database keeps (agent, a custom agent's text, Chrome fetching); a
// record that cannot be read counts as absent.
Words stored_setup(const std::filesystem::path& run_dir);

// Writes the record (write-temp-then-rename); throws FileError with a
// sentence when it cannot be written.
void store_setup(const std::filesystem::path& run_dir, const Words& kept);

}  // namespace zelto::bridge
