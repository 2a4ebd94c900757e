// The engine host's way into the image sample estimate: it loads
// libzelto_crawl.so by name and asks zelto_image_sample for a stored crawl.
#pragma once

extern "C" {

// How many images the crawl's image sample would keep at each offered
// size (pages per address group), from the crawl folder's crawl.sqlite, as
// JSON text: {"rows": [{"n", "keep", "left"}], "groups", "pages"}, where
// keep counts the distinct images on the site that the first n fetched
// HTML pages of each group use, and left those of them not fetched yet;
// groups and pages count the address groups and the HTML pages answered
// with 200 so far. On
// failure {"error": sentence}. The text is made with malloc and freed by
// the caller with free; null only when memory runs out.
char* zelto_image_sample(const char* crawl_db);

using ZeltoImageSampleFn = char* (*)(const char*);
}
