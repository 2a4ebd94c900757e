// A count with a comma between groups of three digits (1,234; 999).
#pragma once

#include <string>

namespace zelto::clarity {

inline std::string grouped(std::size_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace zelto::clarity
