// Whether a fetched robots.txt was longer than what is read of it. RFC 9309
// §2.5 lets a crawler stop at 500 KiB: fetch reads at most LONG_FILE_READ
// bytes, whatever the file's length, parses the whole lines among them and,
// through this form, says that it stopped there.
#pragma once

#include <cstdint>
#include <string>

#include "crawl/robots/robots.h"

namespace zelto::robots {

struct Cut {
  bool cut = false;        // the file went on past LONG_FILE_READ
  std::uint64_t size = 0;  // its length when the server announced one, else 0
};

// fetch(), telling in `cut` whether the file was read only in its head.
Fetched fetch(const std::string& url, const std::string& ua, const FetchOptions& options, Cut& cut);

}  // namespace zelto::robots
