// The window's merge in parts on disk. A day record of the days file:
//   map (1 byte), key length (4), key, seq (8), figures length (1), figures
// and a merge record of the merged file:
//   map (1 byte), first seq (8), key length (4), key, the Merger's bytes.
// Numbers are in the machine's own order: the files never leave the process.
#include "merge_spill.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <queue>

#include "keyed.h"

namespace zelto::clarity {

namespace {

constexpr std::size_t BUFFER = 32 * 1024;

}  // namespace

// A part's file, written or read in order through a buffer of its own.
struct MergeSpill::File {
  std::filesystem::path path;
  std::FILE* f = nullptr;
  std::vector<char> buffer = std::vector<char>(BUFFER);

  File(std::filesystem::path p, const char* mode) : path(std::move(p)) {
    f = std::fopen(path.c_str(), mode);
    if (!f) fail(mode[0] == 'w' ? "made" : "opened");
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
  }
  ~File() {
    if (f) std::fclose(f);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  [[noreturn]] void fail(const char* what) const {
    throw Error("The Clarity window's merge file " + path.string() + " could not be " + what +
                ": " + std::strerror(errno) + "; check the space in the temporary folder.");
  }
  void put(const void* p, std::size_t n) {
    if (n > 0 && std::fwrite(p, 1, n, f) != n) fail("written");
  }
  template <typename T>
  void put(T v) {
    put(&v, sizeof v);
  }
  void finish() {
    if (std::fclose(f) != 0) {
      f = nullptr;
      fail("written");
    }
    f = nullptr;
  }
  // Reads n bytes; false at the end of the file before the first of them.
  bool get(void* p, std::size_t n, bool at_start = false) {
    std::size_t got = std::fread(p, 1, n, f);
    if (got == n) return true;
    if (got == 0 && at_start && std::feof(f)) return false;
    if (std::ferror(f)) fail("read");
    throw Error("The Clarity window's merge file " + path.string() + " is cut short.");
  }
  template <typename T>
  bool get(T& v, bool at_start = false) {
    return get(&v, sizeof v, at_start);
  }
  bool get_text(std::string& out, bool at_start = false) {
    std::uint32_t n = 0;
    if (!get(n, at_start)) return false;
    out.resize(n);
    get(out.data(), n);
    return true;
  }
};

MergeSpill::MergeSpill() : days_(PARTS) {
  std::filesystem::path tmp;
  try {
    tmp = std::filesystem::temp_directory_path();
  } catch (const std::filesystem::filesystem_error& e) {
    throw Error("The temporary folder for the Clarity window cannot be used (" +
                e.path1().string() + " is not a folder); set TMPDIR to a writable folder.");
  }
  std::string pattern = (tmp / "zelto-clarity-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    throw Error(std::string("A temporary folder for the Clarity window could not be made: ") +
                std::strerror(errno) + "; check that the temporary folder is writable.");
  }
  dir_ = pattern;
}

MergeSpill::~MergeSpill() {
  days_.clear();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::filesystem::path MergeSpill::part_path(std::size_t part, const char* kind) const {
  return dir_ / (std::string(kind) + "-" + std::to_string(part));
}

void MergeSpill::add(Map map, std::string_view key, const DayFigures& day) {
  if (folded_) throw Error("The Clarity window's merge was added to after it was folded.");
  std::size_t part = std::hash<std::string_view>{}(key) % PARTS;
  auto& file = days_[part];
  if (!file) file = std::make_unique<File>(part_path(part, "days"), "wb");
  std::string figures = day.bytes();
  file->put(static_cast<std::uint8_t>(map));
  file->put(static_cast<std::uint32_t>(key.size()));
  file->put(key.data(), key.size());
  file->put(seq_++);
  file->put(static_cast<std::uint8_t>(figures.size()));
  file->put(figures.data(), figures.size());
}

void MergeSpill::fold_part(std::size_t part) {
  struct Entry {
    std::int64_t first = -1;
    Merger m;
  };
  Keyed<Entry> keys;  // the map's byte, then the key
  {
    File in(part_path(part, "days"), "rb");
    std::uint8_t map = 0, length = 0;
    std::string key, figures;
    std::int64_t seq = 0;
    while (in.get(map, true)) {
      in.get_text(key);
      in.get(seq);
      in.get(length);
      figures.resize(length);
      in.get(figures.data(), length);
      Entry& e = keys.at(std::string(1, static_cast<char>(map)) + key);
      if (e.first < 0) e.first = seq;
      e.m.add(DayFigures::of_bytes(figures));
    }
  }
  std::filesystem::remove(part_path(part, "days"));
  File out(part_path(part, "merged"), "wb");
  for (const auto& [k, e] : keys.items()) {
    std::string state = e.m.bytes();
    out.put(static_cast<std::uint8_t>(k[0]));
    out.put(e.first);
    out.put(static_cast<std::uint32_t>(k.size() - 1));
    out.put(k.data() + 1, k.size() - 1);
    out.put(state.data(), state.size());
    ++size_[static_cast<std::uint8_t>(k[0]) == 0 ? 0 : 1];
  }
  out.finish();
}

void MergeSpill::fold() {
  if (folded_) return;
  folded_ = true;
  for (std::size_t part = 0; part < PARTS; ++part) {
    if (!days_[part]) continue;
    days_[part]->finish();
    days_[part].reset();
    fold_part(part);
  }
}

void MergeSpill::each(Map map, const std::function<void(const std::string&, const Merger&)>& fn) {
  if (!folded_) fold();
  if (size(map) == 0) return;
  std::vector<std::unique_ptr<File>> files;
  for (std::size_t part = 0; part < PARTS; ++part) {
    std::filesystem::path p = part_path(part, "merged");
    if (std::filesystem::exists(p)) files.push_back(std::make_unique<File>(p, "rb"));
  }
  // A merged file's next record of the map, read ahead.
  struct Head {
    File* file = nullptr;
    std::int64_t first = 0;
    std::string key, state;
  };
  const std::size_t state_size = sizeof(Merger);
  // Reads a file's next record of the map into h; false at its end.
  auto next = [&](Head& h) {
    File& f = *h.file;
    std::uint8_t m = 0;
    while (f.get(m, true)) {
      f.get(h.first);
      f.get_text(h.key);
      h.state.resize(state_size);
      f.get(h.state.data(), state_size);
      if (m == static_cast<std::uint8_t>(map)) return true;
    }
    return false;
  };
  auto later = [](const Head* a, const Head* b) { return a->first > b->first; };
  std::vector<Head> heads(files.size());
  std::priority_queue<Head*, std::vector<Head*>, decltype(later)> queue(later);
  for (std::size_t i = 0; i < files.size(); ++i) {
    heads[i].file = files[i].get();
    if (next(heads[i])) queue.push(&heads[i]);
  }
  while (!queue.empty()) {
    Head* h = queue.top();
    queue.pop();
    fn(h->key, Merger::of_bytes(h->state));
    if (next(*h)) queue.push(h);
  }
}

}  // namespace zelto::clarity
