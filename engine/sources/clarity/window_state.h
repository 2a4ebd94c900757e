// The merge state of a site's window: each page's and device's days folded
// into one Merger, with the facts of the day files read. Both the window's
// maps and the crawl's rows are made from it, so the merged records are
// never all held at once by the crawl writer.
#pragma once

#include <optional>
#include <string_view>

#include "keyed.h"
#include "zelto_clarity.h"

namespace zelto::clarity {

struct WindowState {
  Keyed<Merger> pages, devices;
  long days = 0;   // days the files cover, at most the window's length
  long pulls = 0;  // day files read
  bool capped = false;
  bool any = false;  // the archive held a day file
  std::string from, to;
};

// The newest `n` day files of the site folded page by page, one file at a
// time.
WindowState merge_window(std::string_view host, int n = WINDOW);

}  // namespace zelto::clarity
