#include "core/c_text.h"

#include <cstdlib>
#include <cstring>

namespace zelto {

char* malloc_copy(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

}  // namespace zelto
