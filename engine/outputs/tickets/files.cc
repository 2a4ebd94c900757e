// The ticket files and the tracker import files of a build.
#include <fstream>

#include "core/csv.h"
#include "core/errors.h"
#include "core/text.h"
#include "tickets.h"

namespace zelto::tickets {

namespace {

namespace fs = std::filesystem;

// Turns finished tickets into files: a Markdown text for each, one JSON list, Jira import files
// split by row count and one Linear import file. write_url_list runs earlier, while a check's
// findings are still held; write_ticket_files runs once, with the whole list. A failed write in
// either ends in the error made here, so the caller gets an exception instead of a short file.
FileError write_failed(const fs::path& file) {
  return FileError("The ticket file " + file.string() +
                   " could not be written; check the free space and the folder's permissions.");
}

void write_text(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, and a full disk may show only then, so the stream is tested after
  // it.
  out.close();
  if (!out) throw write_failed(file);
}

std::string lower_kind(const std::string& kind) {
  return ascii_lower(kind);
}

// Takes the tickets from `from` up to but not including `to`. Each label has a column of its own
// under a repeated "Labels" head, so head and row must grow together, as they do for the code.
std::string jira_file(const std::vector<Ticket>& tickets, std::size_t from, std::size_t to,
                      const std::string& code) {
  std::vector<std::string> head = {"Summary", "Description", "Issue Type", "Priority",
                                   "Labels",  "Labels",      "Labels",     "Labels"};
  if (!code.empty()) head.push_back("Labels");
  std::string text = csv_row(head);
  for (std::size_t i = from; i < to; ++i) {
    const Ticket& t = tickets[i];
    std::vector<std::string> row = {cut_code_points(t.summary, SUMMARY_CELL_CHARS),
                                    cut_code_points(t.description, CELL_CHARS),
                                    "Task",
                                    t.priority,
                                    "seo",
                                    "zelto",
                                    t.check,
                                    lower_kind(t.kind)};
    if (!code.empty()) row.push_back(code);
    text += csv_row(row);
  }
  return text;
}

std::string linear_file(const std::vector<Ticket>& tickets, const std::string& code) {
  std::string text = csv_row({"Title", "Description", "Priority", "Labels"});
  for (const Ticket& t : tickets) {
    std::string labels =
        "SEO, Zelto, " + t.check + ", " + t.kind + (code.empty() ? "" : ", " + code);
    // Bold is converted before the cut, so the added stars count towards CELL_CHARS.
    text += csv_row({cut_code_points(t.summary, SUMMARY_CELL_CHARS),
                     cut_code_points(linear_bold(t.description), CELL_CHARS), t.priority, labels});
  }
  return text;
}

}  // namespace

std::string linear_bold(const std::string& d) {
  std::string out;
  std::size_t i = 0;
  while (i < d.size()) {
    if (d[i] == '*' && (i == 0 || d[i - 1] != '*')) {
      std::size_t j = i + 1;
      while (j < d.size() && d[j] != '*' && d[j] != '\n') ++j;
      // A lone star must close on the same line, around some text, with no second star after it.
      // "*Why*" becomes "**Why**", while "**Why**" and a star without a partner stay as they are.
      bool closes =
          j < d.size() && d[j] == '*' && j > i + 1 && (j + 1 >= d.size() || d[j + 1] != '*');
      if (closes) {
        out += "**" + d.substr(i + 1, j - i - 1) + "**";
        i = j + 1;
        continue;
      }
    }
    out += d[i++];
  }
  return out;
}

// The findings must already be opened on this ticket's group. One line is written for each
// finding, and the loop stops at the first failed write.
void write_url_list(const fs::path& folder, const Ticket& t, const Finds& sorted) {
  fs::path file = folder / (t.base + ".urls.txt");
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (std::size_t i = 0; i < sorted.size() && out; ++i) out << sorted.url(i) << '\n';
  out.close();
  if (!out) throw write_failed(file);
}

void write_ticket_files(const fs::path& folder, const std::vector<Ticket>& tickets,
                        const std::string& code) {
  for (const Ticket& t : tickets) {
    write_text(folder / (t.base + ".md"), "# " + t.summary + "\n\n" + t.description + "\n");
  }
  Json all = Json::array();
  for (const Ticket& t : tickets) all.push_back(t.to_json());
  write_text(folder / "tickets.json", dumps(all, {.indent = 1}));
  // Without tickets no Jira file is written, but tickets.json holds an empty list and linear.csv
  // its head row.
  for (std::size_t k = 0; k * JIRA_ROWS < tickets.size(); ++k) {
    std::size_t to = std::min(tickets.size(), (k + 1) * JIRA_ROWS);
    write_text(folder / ("jira-" + std::to_string(k + 1) + ".csv"),
               jira_file(tickets, k * JIRA_ROWS, to, code));
  }
  write_text(folder / "linear.csv", linear_file(tickets, code));
}

}  // namespace zelto::tickets
