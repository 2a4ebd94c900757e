// The Rendering and AI Visibility tab. Its figures come from the crawl's
// AI visibility summary, which this version of Zelto does not make yet:
// the tab keeps its place, title and layout and says so.
#include "all_flags.h"

namespace zelto::xlsx {

namespace {

constexpr std::uint32_t TAB_COLOR = 0x0E9F9A;
constexpr double WIDTHS[] = {62, 24, 16, 16, 18, 40};
constexpr std::string_view WAITING =
    "Not available yet: the rendering and AI crawler figures of a crawl come with the AI "
    "visibility summary, which this version of Zelto does not make.";

}  // namespace

void aivis_sheet(Book& book, const Json& /*d*/) {
  Sheet& ws = book.add_sheet(std::string(AIVIS));
  ws.tab_color(TAB_COLOR);
  for (std::size_t i = 0; i < std::size(WIDTHS); ++i) {
    ws.column_width(static_cast<int>(i + 1), WIDTHS[i]);
  }
  workbook::Style title;
  title.bold = true;
  title.size = 13;
  std::int64_t r = ws.append({});
  ws.set(r, 1, "Rendering", book.style(title));
  ws.append({Value(WAITING)});
  ws.freeze(1, 0);
}

}  // namespace zelto::xlsx
