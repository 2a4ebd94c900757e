// Text handed out through a module's C entry: the engine host (or another
// module) frees it with std::free.
#pragma once

#include <exception>
#include <string>

namespace zelto {

// A copy of the text with a closing NUL, made with std::malloc; null when
// memory runs out.
char* malloc_copy(const std::string& text);

// A C entry's answer: the text `make` returns with status 0, or the
// sentence of what it threw with status 1 (`unnamed` when it names none).
// No exception leaves it.
template <typename Make>
char* entry_answer(int* status, const char* unnamed, Make&& make) {
  std::string text;
  *status = 1;
  try {
    text = make();
    *status = 0;
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    text = unnamed;
  }
  return malloc_copy(text);
}

}  // namespace zelto
