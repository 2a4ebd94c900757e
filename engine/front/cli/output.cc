// Rows on the terminal and in files: the terminal table fitted to the width
// of the terminal, and JSON and CSV (the CSV of outputs/rows).
//
// Two guards that the plain rules lack: text from crawled pages written
// into a table loses its control characters (a title holding "\x1b[31m"
// cannot colour or move the terminal), and a CSV cell that a spreadsheet
// would read as a formula gets the apostrophe the page's CSV export puts
// before it.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <streambuf>

#include "commands.h"
#include "core/csv.h"
#include "core/errors.h"
#include "core/text.h"

namespace zelto::cli {

namespace {

constexpr int FALLBACK_COLUMNS = 160;
// Narrowing stops here even if the table is still too wide, so a table of many columns can run
// past the terminal's edge.
constexpr std::size_t NARROWEST = 12;
// head() subtracts 2 for each gap, so a change of this width has to be made there too.
constexpr const char* GAP = "  ";
constexpr const char* CUT_MARK = "\u2026";

// Standard output through one 64 KiB buffer; a reader that went away ends
// the command quietly (BrokenPipe), any other failure with its reason.
class FdBuf : public std::streambuf {
 public:
  explicit FdBuf(int fd) : fd_(fd) { setp(buf_, buf_ + sizeof buf_); }

 protected:
  // Called when the buffer is full: draining resets the put pointers, which makes the room that
  // storing c needs.
  int_type overflow(int_type c) override {
    drain();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    drain();
    return 0;
  }

 private:
  // write() may take only part of the bytes, so this loops until all are out, and a call
  // interrupted by a signal is repeated. On failure the buffer is emptied before the throw, so a
  // later flush does not send the same bytes again.
  void drain() {
    const char* p = pbase();
    while (p < pptr()) {
      ssize_t wrote = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) {
        setp(buf_, buf_ + sizeof buf_);
        if (errno == EPIPE) throw BrokenPipe{};
        throw WriteFailed(std::string("Writing the output failed: ") + std::strerror(errno) + ".");
      }
      p += wrote;
    }
    setp(buf_, buf_ + sizeof buf_);
  }
  int fd_;
  char buf_[1 << 16];
};

// Width counts code points, and the mark takes one of them: "category" at width 5 becomes "cate"
// plus the mark.
std::string fit(const std::u32string& text, std::size_t width) {
  if (text.size() <= width) return from_u32(text);
  return from_u32(text.substr(0, width ? width - 1 : 0)) + CUT_MARK;
}

std::string pad(const std::string& text, std::size_t width, bool right) {
  std::size_t length = code_points(text);
  if (length >= width) return text;
  std::string blanks(width - length, ' ');
  return right ? blanks + text : text + blanks;
}

}  // namespace

// FdBuf has no destructor that drains, so what is still buffered is lost unless someone flushes:
// finish_output() does at the end, and cmd_mcp() before it replaces the process.
std::ostream& out() {
  static FdBuf buf(STDOUT_FILENO);
  static std::ostream stream(&buf);
  static bool ready = [] {
    // With badbit in the mask the stream rethrows what the buffer threw, so BrokenPipe and
    // WriteFailed reach the callers as themselves; without it they would be swallowed into a
    // stream state.
    stream.exceptions(std::ios::badbit);
    return true;
  }();
  (void)ready;
  return stream;
}

void err_line(const std::string& line) {
  std::string text = line + "\n";
  const char* p = text.data();
  std::size_t left = text.size();
  while (left) {
    ssize_t wrote = ::write(STDERR_FILENO, p, left);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;  // nowhere left to say it
    p += wrote;
    left -= static_cast<std::size_t>(wrote);
  }
}

// COLUMNS wins only if all of it is a positive number; "80x", "0" or an empty value falls through
// to asking the terminal, which fails when standard output is a file or a pipe.
int terminal_width() {
  if (const char* columns = std::getenv("COLUMNS")) {
    char* end = nullptr;
    long value = std::strtol(columns, &end, 10);
    if (*columns && end && *end == '\0' && value > 0) return static_cast<int>(value);
  }
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return FALLBACK_COLUMNS;
}

// Tabs and line breaks go too, which keeps a cell on one line. The range 0x80 to 0x9f is included
// because terminals can take 0x9b alone as the start of an escape sequence.
std::string terminal_safe(std::string_view text) {
  std::u32string points = to_u32(text);
  std::u32string kept;
  kept.reserve(points.size());
  for (char32_t c : points) {
    bool control = c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f);
    if (!control) kept.push_back(c);
  }
  return from_u32(kept);
}

// Call measure() for the rows first, then head(), which settles the widths, then write(); a row
// not measured may be cut to the width of the others.
TableFit::TableFit(const Cols& cols, int terminal) : cols_(cols), terminal_(terminal) {
  for (const Column& c : cols_) width_.push_back(code_points(c.title));
}

// A key the row lacks reads as null and so gives an empty cell, which keeps the cells in step with
// the columns.
std::vector<std::u32string> TableFit::cells_of(const Json& row) const {
  std::vector<std::u32string> line;
  for (const Column& c : cols_) {
    auto it = row.find(c.key);
    line.push_back(to_u32(terminal_safe(n(it == row.end() ? Json(nullptr) : *it))));
  }
  return line;
}

void TableFit::measure(const Json& row) {
  std::vector<std::u32string> line = cells_of(row);
  for (std::size_t i = 0; i < line.size(); ++i) width_[i] = std::max(width_[i], line[i].size());
}

std::string TableFit::line(const std::vector<std::u32string>& vals) const {
  std::string text;
  for (std::size_t i = 0; i < cols_.size(); ++i) {
    if (i) text += GAP;
    text += pad(fit(vals[i], width_[i]), width_[i], cols_[i].right != 0);
  }
  return rstrip(text);
}

// Takes one character at a time from the widest column, the leftmost on a tie, so short columns
// keep their text. With terminal 60 and widths 10, 40 and 20, room is 60 - 4 = 56 and the sum 70,
// so the 40 shrinks to 26.
void TableFit::head(std::ostream& out) {
  long room = terminal_ - 2 * (static_cast<long>(cols_.size()) - 1);
  auto sum = [&] {
    long total = 0;
    for (std::size_t w : width_) total += static_cast<long>(w);
    return total;
  };
  while (!width_.empty() && sum() > room) {
    std::size_t widest = 0;
    for (std::size_t i = 1; i < width_.size(); ++i) {
      if (width_[i] > width_[widest]) widest = i;
    }
    if (width_[widest] <= NARROWEST) break;
    --width_[widest];
  }
  std::vector<std::u32string> titles;
  for (const Column& c : cols_) titles.push_back(to_u32(c.title));
  out << line(titles) << '\n';
  std::string rule;
  for (std::size_t i = 0; i < cols_.size(); ++i)
    rule += (i ? GAP : "") + std::string(width_[i], '-');
  out << rule << '\n';
}

void TableFit::write(const Json& row, std::ostream& out) const {
  out << line(cells_of(row)) << '\n';
}

// Goes over the rows twice, since the widths must be known before the first line is printed.
void table_at(const Cols& cols, const Json& rows, std::ostream& out, int terminal) {
  TableFit fit(cols, terminal);
  for (const Json& row : rows) fit.measure(row);
  fit.head(out);
  for (const Json& row : rows) fit.write(row, out);
}

void table(const Cols& cols, const Json& rows, std::ostream& out) {
  table_at(cols, rows, out, terminal_width());
}

// Any format other than "json" and "csv" gets the table.
void emit(const Json& rows, const Cols& cols, std::string_view fmt, std::ostream& out) {
  if (fmt == "json") {
    out << dumps(rows, {.indent = 1, .ensure_ascii = false}) << '\n';
    return;
  }
  if (fmt != "csv") return table(cols, rows, out);
  rows::csv(rows, cols, out);
}

}  // namespace zelto::cli
