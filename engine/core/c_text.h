// Text handed out through a module's C entry: the engine host (or another
// module) frees it with std::free.
#pragma once

#include <string>

namespace zelto {

// A copy of the text with a closing NUL, made with std::malloc; null when
// memory runs out.
char* malloc_copy(const std::string& text);

}  // namespace zelto
