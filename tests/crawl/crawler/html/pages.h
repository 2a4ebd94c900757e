// Fixture pages of the HTML tests and small helpers to build pages.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace zelto::crawl::testing {

inline std::string page_path(const std::string& name) {
  return std::string(ZELTO_TEST_DATA) + "/pages/" + name;
}

inline std::string read_page(const std::string& name) {
  std::ifstream in(page_path(name), std::ios::binary);
  if (!in) throw std::runtime_error("The fixture page " + name + " is missing.");
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// "word word word …" with n words.
inline std::string words(std::size_t n, const std::string& word = "word") {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += ' ';
    out += word;
  }
  return out;
}

}  // namespace zelto::crawl::testing
