// The dates the report prints: today, in this computer's time zone, as the
// cover writes it and as the file name stamps it; the report's file name.
#include "core/clock.h"
#include "core/safe_name.h"
#include "report.h"

namespace zelto::report {

std::string today_text() {
  std::string t = format_local(now(), "%B %d, %Y");
  for (std::size_t at; (at = t.find(" 0")) != std::string::npos;) t.replace(at, 2, " ");
  return t;
}

std::string file_name(std::string_view host, bool html) {
  return "SEO audit " + file_name_part(host) + " " + date_stamp() + (html ? ".html" : ".pdf");
}

std::string date_stamp() {
  return format_local(now(), "%Y-%m-%d");
}

}  // namespace zelto::report
