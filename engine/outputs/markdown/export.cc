// The Markdown export of a run: every stored HTML page with status 200, in
// the order of its address, read from the body store, converted, named and
// written; then "_index.md", which lists and links them.
//
// Files are written below the output folder only: page names hold no "."
// or ".." segment, folders are created one at a time and a folder or file
// that is a symbolic link is refused rather than followed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "core/clock.h"
#include "core/json.h"
#include "folders/bodies/bodies.h"
#include "internal.h"

namespace zelto::markdown {

namespace {

namespace fs = std::filesystem;

// The export reads these columns by position, row[0] to row[7], so a change of order here must be
// made there too. The trailing % also admits types with a parameter, such as "text/html;
// charset=utf-8".
constexpr std::string_view PAGE_QUERY =
    // clang-format off
    "SELECT url, content_type, body_hash, title, description, canonical, status, fetched_at FROM responses WHERE status=200 AND content_type LIKE 'text/html%' ORDER BY url";
// clang-format on
constexpr std::string_view INDEX_NAME = "_index.md";
constexpr std::string_view COUNT_LINE =
    " HTML pages, as Zelto stored them. Each file holds the page's main content; menus, "
    "footers and filters are left out.";
constexpr std::string_view DATE_FORMAT = "%B %d, %Y, %I:%M %p %Z";

struct IndexEntry {
  std::string name, url, title;
};

// A null or zero time gives an empty text rather than a date in 1970.
std::string fetched_text(const sql::Value& v) {
  if (v.is_null()) return "";
  double ts = v.as_real();
  if (ts == 0) return "";
  std::string s = format_local(ts, DATE_FORMAT), out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    out.push_back(s[i]);
    // A zero right after a space is dropped, which turns "March 05, 2024, 09:07 AM" into "March 5,
    // 2024, 9:07 AM". The minutes keep theirs because a colon precedes them.
    if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == '0') ++i;
  }
  return out;
}

// A comma goes before a digit when the digits left, itself included, are a multiple of three:
// 1234567 gets one with six left and one with three left, giving 1,234,567. The count passed in is
// never negative.
std::string with_commas(std::int64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

// The slash stays plain because name is a relative path whose folders the link must keep. Other
// bytes are encoded one by one, so a space becomes %20 and a UTF-8 "é" becomes %C3%A9.
std::string percent_encoded(std::string_view name) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  // The byte has to be unsigned: a negative char would index outside HEX when shifted.
  for (unsigned char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '.' || c == '-' || c == '~' || c == '/';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out += {'%', HEX[c >> 4], HEX[c & 15]};
    }
  }
  return out;
}

// The error number is passed in rather than read from errno here, since a call made in between,
// such as close, may change it.
[[noreturn]] void cannot_write(const fs::path& path, int err) {
  throw FileError("The Markdown file " + path.string() + " could not be written (" +
                  std::strerror(err) + "); choose an output folder you can write to.");
}

// The folders of name below folder, made one at a time; a link is refused.
void make_folders(const fs::path& folder, const fs::path& name) {
  fs::path at = folder;
  // A name without a folder part has an empty parent path, so nothing is made for it.
  for (const fs::path& part : name.parent_path()) {
    at /= part;
    struct stat st {};
    // lstat describes a link itself, not its target, so even a link to a folder fails the S_ISDIR
    // test and is refused.
    if (::lstat(at.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      throw FileError("The export cannot make the folder " + at.string() +
                      " because something that is not a folder stands there; choose an empty "
                      "output folder.");
    }
    // EEXIST is let through because the folder may have appeared since the lstat.
    if (::mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) cannot_write(at, errno);
  }
}

void write_text(const fs::path& path, std::string_view text) {
  // O_TRUNC replaces the page of an earlier export, and O_NOFOLLOW makes the open fail when path
  // itself is a symbolic link.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) cannot_write(path, errno);
  std::size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so the loop goes on from done. An interrupted call is
    // repeated, while a result of zero counts as failure and cannot loop forever.
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = errno;
      ::close(fd);
      cannot_write(path, err);
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only on close, so its result is checked as well.
  if (::close(fd) != 0) cannot_write(path, errno);
}

std::string index_text(const std::map<std::string, std::string>& settings,
                       const std::vector<IndexEntry>& entries) {
  auto start = settings.find("start");
  std::string out = "# " + (start == settings.end() ? "" : start->second) + "\n\n";
  out += with_commas(static_cast<std::int64_t>(entries.size()));
  out += COUNT_LINE;
  out += "\n\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const IndexEntry& e = entries[i];
    std::string text = esc(e.title);
    if (i > 0) out += "\n";
    // A page without a title is listed under its address, so the link never has an empty text.
    out += "- [" + (text.empty() ? e.url : text) + "](" + percent_encoded(e.name) +
           ") \xE2\x80\x94 " + e.url;
  }
  return out + "\n";
}

}  // namespace

std::string to_json(const ExportResult& r) {
  Json j = Json::object();
  j["folder"] = r.folder;
  j["files"] = r.files;
  j["pages"] = r.pages;
  j["skipped"] = r.skipped;
  return dumps(j);
}

// Pages that cannot be read or converted are counted as skipped and the export goes on; a folder
// or file that cannot be written throws and ends it.
ExportResult export_run(const std::string& run, const std::string& folder) {
  sql::Db db = bodies::ro(run);
  bodies::RawBodies reader(run);
  std::map<std::string, std::string> settings;
  for (const sql::Row& row : db.query("SELECT key, value FROM settings")) {
    settings[row[0].as_text()] = row[1].is_null() ? "" : row[1].as_text();
  }
  fs::path out = folder;
  std::error_code ec;
  fs::create_directories(out, ec);
  // The second test covers a path where no error was reported and yet no folder stands; ec is then
  // empty, hence the other wording.
  if (ec || !fs::is_directory(out)) {
    throw FileError("The output folder " + folder + " could not be made (" +
                    (ec ? ec.message() : "something else stands there") +
                    "); choose a folder you can write to.");
  }

  NameSet used = new_name_set();
  std::vector<IndexEntry> entries;
  ExportResult result{.folder = folder};
  db.each(PAGE_QUERY, {}, [&](const sql::Row& row) {
    std::string url = row[0].as_text();
    std::string hash = row[2].is_null() ? "" : row[2].as_text();
    std::optional<std::string> body;
    if (!hash.empty()) body = reader.get(hash);
    if (!body || body->empty()) {
      ++result.skipped;
      return true;
    }
    PageMeta meta;
    meta.title = row[3].maybe_text();
    meta.description = row[4].maybe_text();
    std::string canonical = row[5].is_null() ? "" : row[5].as_text();
    // The canonical address is passed on only when it differs from the page's own, so a page
    // naming itself gets an empty one.
    meta.canonical = !canonical.empty() && canonical != url ? canonical : "";
    meta.status = row[6].maybe_int();
    meta.fetched = fetched_text(row[7]);
    std::string md;
    try {
      // Only the conversion is inside the try, so write errors further down are not taken for a
      // skipped page.
      md = page_markdown(url, *body, row[1].is_null() ? "" : row[1].as_text(), meta);
    } catch (const std::exception&) {
      ++result.skipped;
      return true;
    }
    // The name is chosen after the conversion succeeds, so a skipped page takes none from used.
    std::string name = file_name(url, used);
    make_folders(out, name);
    write_text(out / name, md);
    entries.push_back({name, url, meta.title.value_or("")});
    return true;
  });
  reader.close();
  db.close();

  // The index comes last because it lists only pages already written, in the query's address
  // order. An export that throws earlier leaves its pages without a new index.
  write_text(out / INDEX_NAME, index_text(settings, entries));
  result.pages = static_cast<std::int64_t>(entries.size());
  // The one extra file is the index; skipped pages are in neither count.
  result.files = result.pages + 1;
  return result;
}

}  // namespace zelto::markdown
