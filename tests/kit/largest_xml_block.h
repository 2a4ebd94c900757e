// The largest block of memory libxml2 asks for while one is alive: a
// structural measure of how much of a crowded tag reached the parser.
// Reading a start tag of n attributes needs a table of 5 n pointers (more
// when a document type adds defaults), so a reader that hands libxml2 a tag
// of 100,000 attributes whole asks for several times the document's size,
// where its twin of the same bytes in one attribute asks for about it.
// Not for threads that parse at the same time.
#pragma once

#include <libxml/xmlmemory.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zelto::testkit {

class LargestXmlBlock {
 public:
  LargestXmlBlock() {
    xmlMemGet(&free_, &malloc_, &realloc_, &strdup_);
    largest() = 0;
    xmlMemSetup(std::free, on_malloc, on_realloc, on_strdup);
  }
  ~LargestXmlBlock() { xmlMemSetup(free_, malloc_, realloc_, strdup_); }
  LargestXmlBlock(const LargestXmlBlock&) = delete;
  LargestXmlBlock& operator=(const LargestXmlBlock&) = delete;

  std::size_t bytes() const { return largest(); }

 private:
  static std::size_t& largest() {
    static std::size_t n = 0;
    return n;
  }
  static void* on_malloc(std::size_t n) {
    largest() = std::max(largest(), n);
    return std::malloc(n);
  }
  static void* on_realloc(void* p, std::size_t n) {
    largest() = std::max(largest(), n);
    return std::realloc(p, n);
  }
  static char* on_strdup(const char* s) {
    const std::size_t n = std::strlen(s) + 1;
    largest() = std::max(largest(), n);
    char* out = static_cast<char*>(std::malloc(n));
    if (out) std::memcpy(out, s, n);
    return out;
  }
  xmlFreeFunc free_ = nullptr;
  xmlMallocFunc malloc_ = nullptr;
  xmlReallocFunc realloc_ = nullptr;
  xmlStrdupFunc strdup_ = nullptr;
};

// The largest block read() had libxml2 ask for.
template <typename Read>
std::size_t largest_xml_block(Read read) {
  LargestXmlBlock watch;
  read();
  return watch.bytes();
}

}  // namespace zelto::testkit
