// The dates the report prints: today in this computer's zone, as the
// exports date themselves, as the cover writes it and as the file name stamps it; the
// report's file name.
#include "core/clock.h"
#include "core/safe_name.h"
#include "report.h"

namespace zelto::report {

std::string today_text() {
  return export_day(now());
}

std::string file_name(std::string_view host, bool html) {
  return "SEO audit " + file_name_part(host) + " " + date_stamp() + (html ? ".html" : ".pdf");
}

std::string date_stamp() {
  return export_date();
}

}  // namespace zelto::report
