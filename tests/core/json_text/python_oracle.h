// Runs python3 as the reference for Python's own behaviour. A test hands it
// a function `f(b: bytes)` and a list of byte strings; each result comes back
// as the list of byte strings f returned (a str or bytes result is a list of
// one), or as the name of the exception it raised.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zelto::testing {

struct PyResult {
  std::string error;                // exception class name, empty on success
  std::vector<std::string> values;  // UTF-8 for str results
};

// False when python3 cannot be run; the tests then skip their comparisons.
bool python_available();

// Runs `source` (which defines f) over every input. Inputs are passed as
// bytes, so any binary data goes through unchanged.
std::vector<PyResult> python_map(const std::string& source, const std::vector<std::string>& inputs);

// Runs a whole script and returns what it printed.
std::string python_run(const std::string& script);

// Byte strings shown as escaped text in failure messages.
std::string visible(const std::string& bytes);

}  // namespace zelto::testing

#define SKIP_WITHOUT_PYTHON()                                                              \
  do {                                                                                     \
    if (!::zelto::testing::python_available()) GTEST_SKIP() << "python3 is not installed"; \
  } while (0)
