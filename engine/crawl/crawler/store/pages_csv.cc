/*
 * Exports the responses table as CSV. Rows stream one at a time from the query into a temporary
 * file, which takes the final name only after the last one is flushed. An error on the way unwinds
 * through TempFile, which deletes the partial file and leaves an earlier pages.csv as it was.
 */
#include "store/pages_csv.h"

#include <unistd.h>
#include <cstdio>

#include "core/csv.h"
#include "core/files.h"
#include "core/json.h"

namespace zelto::crawl {

namespace {

// The columns must stay in kHeader's order, since cells are written by position. The subquery
// counts link rows, not distinct sources: a page linking twice to a URL adds 2.
constexpr const char* kQuery =
    "SELECT r.url, r.status, r.content_type, r.size, r.ms, r.redirect_to, r.title, "
    "r.description, r.canonical, r.robots, r.h1, (SELECT count(*) FROM links l WHERE "
    "l.dst=r.url), r.render_need, r.render_why FROM responses r ORDER BY r.url";

const std::vector<std::string> kHeader = {
    "url",         "status",    "content_type", "size", "ms",      "redirect_to", "title",
    "description", "canonical", "robots",       "h1",   "inlinks", "render_need", "render_why"};

std::string cell(const sql::Value& v) {
  if (v.is_null()) return "";
  if (v.is_int()) return std::to_string(v.as_int());
  if (v.is_real()) return float_repr(v.as_real());
  return v.as_text();
}

class TempFile {
 public:
  explicit TempFile(const fs::path& target) : target_(target), temp_(temp_name(target)) {
    f_ = std::fopen(temp_.c_str(), "wb");
    if (!f_) throw FileError("The file " + temp_.string() + " could not be created.");
  }
  ~TempFile() {
    if (f_) std::fclose(f_);
    if (!done_) std::remove(temp_.c_str());
  }
  void write(const std::string& s) {
    if (std::fwrite(s.data(), 1, s.size(), f_) != s.size())
      throw FileError("The file " + temp_.string() + " could not be written; is the disk full?");
  }
  void commit() {
    // The data must reach the disk before the rename, or a power cut could leave the final name on
    // an incomplete file.
    if (std::fflush(f_) != 0 || fsync(fileno(f_)) != 0)
      throw FileError("The file " + temp_.string() + " could not be saved; is the disk full?");
    std::fclose(f_);
    // A null f_ keeps the destructor from closing the stream again if the rename throws.
    f_ = nullptr;
    fs::rename(temp_, target_);
    done_ = true;
  }

 private:
  fs::path target_, temp_;
  std::FILE* f_ = nullptr;
  bool done_ = false;
};

}  // namespace

void write_pages_csv(Store& st, const std::filesystem::path& out) {
  TempFile file(out / "pages.csv");
  file.write(csv_row(kHeader, false));
  st.db.each(kQuery, {}, [&](const sql::Row& r) {
    std::vector<std::string> cells;
    cells.reserve(r.size());
    for (const auto& v : r) cells.push_back(cell(v));
    file.write(csv_row(cells, true));
    return true;
  });
  file.commit();
}

}  // namespace zelto::crawl
