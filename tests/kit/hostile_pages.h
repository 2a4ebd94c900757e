// Pages that once lost links or stalled a crawl: deep nesting, NUL bytes,
// a class attribute wrapping many links. Each case is small and names
// every link a browser sees on it, so a parser test and a loopback crawl
// share one table.
#pragma once

#include <string>
#include <vector>

#include "fixture_server.h"

namespace zelto::testkit {

struct HostilePage {
  std::string path;                  // where the site serves it
  std::string body;                  // the bytes served, text/html in UTF-8
  std::vector<std::string> links;    // paths of the links a browser sees, in order
  std::vector<std::string> anchors;  // their texts, where the case checks them
  const char* what;
};

// The cases, built once.
const std::vector<HostilePage>& hostile_pages();

// Serves every case at its path, a start page "/" linking to each, and a
// small page at every link target.
void serve_hostile_pages(FixtureServer& server);

// A page of `links` links inside one element whose class attribute is
// `class_bytes` long, under a nav element nested `depth` deep: what made
// link positions quadratic. Its links lead to /wide/<n>.
std::string wide_class_page(std::size_t links, std::size_t class_bytes, std::size_t depth = 0);

}  // namespace zelto::testkit
