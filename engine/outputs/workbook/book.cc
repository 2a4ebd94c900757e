// The book: its sheets in order, its interned styles.
#include <algorithm>

#include "core/errors.h"
#include "workbook.h"

namespace zelto::workbook {

Style Style::without_font() const {
  Style s = *this;
  s.bold = s.italic = s.underline = false;
  s.size = 0;
  s.color.reset();
  return s;
}

Book::Book() : styles_{Style{}} {}
Book::~Book() = default;

Sheet& Book::add_sheet(const std::string& name) {
  return insert_sheet(sheets_.size(), name);
}

Sheet& Book::insert_sheet(std::size_t index, const std::string& name) {
  if (find(name)) throw Error("The workbook already has a tab named \"" + name + "\".");
  index = std::min(index, sheets_.size());
  auto it = sheets_.insert(sheets_.begin() + static_cast<std::ptrdiff_t>(index),
                           std::unique_ptr<Sheet>(new Sheet(name)));
  return **it;
}

void Book::remove_sheet(const std::string& name) {
  std::erase_if(sheets_, [&](const auto& s) { return s->name() == name; });
}

void Book::rename_sheet(const std::string& from, const std::string& to) {
  Sheet* s = find(from);
  if (!s) throw Error("The workbook has no tab named \"" + from + "\" to rename.");
  if (from != to && find(to)) throw Error("The workbook already has a tab named \"" + to + "\".");
  s->name_ = to;
}

Sheet* Book::find(const std::string& name) {
  for (auto& s : sheets_) {
    if (s->name() == name) return s.get();
  }
  return nullptr;
}

std::vector<std::string> Book::names() const {
  std::vector<std::string> out;
  for (const auto& s : sheets_) out.push_back(s->name());
  return out;
}

StyleId Book::style(const Style& s) {
  for (std::size_t i = 0; i < styles_.size(); ++i) {
    if (styles_[i] == s) return static_cast<StyleId>(i);
  }
  if (styles_.size() >= 0xFFFF) throw Error("The workbook ran out of cell styles.");
  styles_.push_back(s);
  return static_cast<StyleId>(styles_.size() - 1);
}

}  // namespace zelto::workbook
