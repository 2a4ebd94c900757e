// The document writer: whatever is written into it is escaped unless it is
// marked as trusted markup with the _h literal (fixed texts) or Markup (the
// writer's own results: counts, class words, the checked colour).
//
//   Html h;
//   h << "<td>"_h << title << "</td>"_h;   // title escaped
//   h << Markup{fmt(n)};                    // a count, as it is
#pragma once

#include <string>
#include <string_view>

#include "core/json.h"
#include "report.h"

namespace zelto::report {

struct Markup {
  std::string_view text;
};

inline Markup operator""_h(const char* s, std::size_t n) {
  return Markup{std::string_view(s, n)};
}

class Html {
 public:
  Html& operator<<(Markup m) {
    out_.append(m.text);
    return *this;
  }
  Html& operator<<(std::string_view text) {
    out_ += E(text);
    return *this;
  }
  Html& operator<<(const std::string& text) { return *this << std::string_view(text); }
  Html& operator<<(const char* text) { return *this << std::string_view(text); }
  Html& operator<<(const Json& v) {
    out_ += E(v);
    return *this;
  }
  // Another writer's text, already escaped.
  Html& operator<<(const Html& other) {
    out_ += other.out_;
    return *this;
  }
  const std::string& str() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

}  // namespace zelto::report
