/*
 * Settles which draft text, if any, a crawl obeys, before its run folder is opened. A named file
 * wins over the saved draft, and nullopt leaves the crawl on the live file; the note is for a
 * crawl that asked for a saved draft and got nullopt.
 */
#include "robots_draft_step.h"

#include "core/errors.h"
#include "core/files.h"
#include "outputs/crawl_tools/crawl_tools.h"

namespace zelto::bridge {

namespace {

// As the tester keeps it: more than search engines read of a robots.txt is
// no draft.
constexpr std::size_t MAX_DRAFT = 512 * 1024;

}  // namespace

std::optional<std::string> robots_draft_for(const std::filesystem::path& data,
                                            const std::string& key, bool saved,
                                            const std::string& file) {
  if (!file.empty()) {
    std::string text;
    if (!try_read_file(file, text)) {
      throw Error("The robots.txt draft " + file +
                  " cannot be read; choose a readable text file, or crawl without the draft.");
    }
    // A file of exactly 524288 bytes still passes.
    if (text.size() > MAX_DRAFT) {
      throw Error("The robots.txt draft " + file +
                  " is larger than 512 KB, more than search engines read of a robots.txt; "
                  "shorten it, or crawl without the draft.");
    }
    // An empty file comes back as an empty draft, not as nullopt, so it still replaces the live
    // file.
    return text;
  }
  if (!saved) return std::nullopt;
  return crawltools::saved_robots_draft(data, key);
}

void note_no_saved_draft(Job& job, const std::string& key) {
  job.tag("@NOTE", {"robots", "No draft robots.txt is saved for " + key +
                                  ", so this crawl obeys the live file. Write one in robots.txt "
                                  "tester."});
}

}  // namespace zelto::bridge
