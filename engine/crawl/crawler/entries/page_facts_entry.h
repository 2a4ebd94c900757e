// The engine host's way into the page facts: it loads libzelto_crawl.so by
// name and asks zelto_page_facts for each stored page.
#pragma once

#include <cstddef>

extern "C" {

// The facts of one stored HTML body fetched from url, with the values of its
// Link response headers separated by line feeds, as JSON text:
// {"hreflang": [[language, target]], "schema": [type], "images": [[src,
// alt or null]], "local": [{"type", "name", "phone"}]}. The text is made
// with malloc and freed by the caller with free; null when it could not be
// made.
char* zelto_page_facts(const char* url, const char* body, std::size_t body_size,
                       const char* link_headers);

using ZeltoPageFactsFn = char* (*)(const char*, const char*, std::size_t, const char*);
}
