/*
 * Turns a page's facts into one byte string and reads it back section by section. The writer and
 * the reader mirror each other call for call, and no section carries a tag or byte length, so the
 * order in pack must match the order in get, and has_id relies on the ids coming first. put sets
 * the flags, numbers the language and packs the lists; get and has_id start a fresh reader at the
 * first byte. Both sides must use the same address table, because an address may be stored as a
 * position in it.
 */
#include "facts_table.h"

#include <algorithm>

namespace zelto::checks::indexation {

namespace {

class Packer {
 public:
  explicit Packer(const AddressTable* table) : table_(table) {}
  // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
  // 0x02.
  void number(std::uint64_t n) {
    while (n >= 0x80) {
      out_.push_back(static_cast<char>((n & 0x7f) | 0x80));
      n >>= 7;
    }
    out_.push_back(static_cast<char>(n));
  }
  void text(std::string_view s) {
    number(s.size());
    out_.append(s);
  }
  // "" and none are both written as none: no list holds both.
  void address(std::string_view u) {
    if (u.empty()) return number(0);
    // Without a table nothing is found, so the address is written out in full. With one, position
    // 5 is written as 7, since codes 0 and 1 are taken.
    std::size_t at = table_ ? table_->find(u) : AddressTable::npos;
    if (at != AddressTable::npos) return number(at + 2);
    number(1);
    text(u);
  }
  void addresses(const std::vector<std::string>& us) {
    number(us.size());
    for (const auto& u : us) address(u);
  }
  // An absent target still takes its 0, so the count and the order of the list survive.
  void targets(const std::vector<std::optional<std::string>>& ts) {
    number(ts.size());
    for (const auto& t : ts) address(t ? std::string_view(*t) : std::string_view());
  }
  const std::string& bytes() const { return out_; }

 private:
  const AddressTable* table_;
  std::string out_;
};

class Unpacker {
 public:
  Unpacker(std::string_view in, const AddressTable* table) : in_(in), table_(table) {}
  // Reading at the end of the input gives 0. An empty view therefore reads as a count of zero,
  // which has_id depends on for pages without lists.
  std::uint64_t number() {
    std::uint64_t n = 0;
    for (int shift = 0; at_ < in_.size(); shift += 7) {
      auto b = static_cast<unsigned char>(in_[at_++]);
      n |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) break;
    }
    return n;
  }
  // The result is a view into the packed bytes, not a copy. substr clips a length that runs past
  // the end, and at_ moves by what was really taken, so it stays within the input.
  std::string_view text() {
    std::size_t n = number();
    std::string_view s = in_.substr(at_, n);
    at_ += s.size();
    return s;
  }
  // An address, or none; keep=false skips it.
  std::optional<std::string> address(bool keep = true) {
    // The code, and the text if there is one, is consumed even with keep=false; otherwise the next
    // read would start in the middle of this address.
    std::uint64_t code = number();
    if (code == 0) return std::nullopt;
    if (code == 1) {
      std::string_view s = text();
      return keep ? std::optional<std::string>(std::string(s)) : std::nullopt;
    }
    return keep ? std::optional<std::string>(table_->at(code - 2)) : std::nullopt;
  }
  // A null out walks past the section without building strings. A stored none comes back as ""
  // here, while targets keeps it as an empty optional.
  void addresses(std::vector<std::string>* out) {
    std::size_t n = number();
    if (out) out->reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
      auto u = address(out != nullptr);
      if (out) out->push_back(u.value_or(""));
    }
  }
  void targets(std::vector<std::optional<std::string>>* out) {
    std::size_t n = number();
    if (out) out->reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
      auto u = address(out != nullptr);
      if (out) out->push_back(std::move(u));
    }
  }

 private:
  std::string_view in_;
  std::size_t at_ = 0;
  const AddressTable* table_;
};

// Must test each list that pack writes: put stores nothing for a page that passes, so a list left
// out here would be lost when it is the page's only one.
bool empty_lists(const Facts& f) {
  return f.ids.empty() && f.frags.empty() && f.next.empty() && f.prev.empty() &&
         std::all_of(f.res.begin(), f.res.end(), [](const auto& r) { return r.empty(); }) &&
         f.forms.empty();
}

std::string pack(const Facts& f, const AddressTable* table) {
  Packer p(table);
  p.number(f.ids.size());
  std::uint32_t last = 0;
  // Sorted ids 5, 9, 20 are written as 5, 4, 11, and small gaps take fewer bytes. Unsorted ids
  // would still decode, as 32-bit arithmetic wraps, but has_id would stop too early.
  for (std::uint32_t id : f.ids) {
    p.number(id - last);
    last = id;
  }
  p.number(f.frags.size());
  for (const auto& x : f.frags) {
    p.number(x.bare ? 1 : 0);
    p.text(x.fragment);
    p.address(x.target);
  }
  p.targets(f.next);
  p.targets(f.prev);
  for (const auto& r : f.res) p.addresses(r);
  p.number(f.forms.size());
  for (const auto& [target, field] : f.forms) {
    p.address(target);
    p.text(field);
  }
  return p.bytes();
}

void unpack_ids(Unpacker& in, std::vector<std::uint32_t>* out) {
  std::size_t n = in.number();
  if (out) out->reserve(n);
  std::uint32_t id = 0;
  for (std::size_t k = 0; k < n; ++k) {
    id += static_cast<std::uint32_t>(in.number());
    if (out) out->push_back(id);
  }
}

void unpack_frags(Unpacker& in, std::vector<Frag>* out) {
  std::size_t n = in.number();
  if (out) out->reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    bool bare = in.number() == 1;
    std::string_view fragment = in.text();
    auto target = in.address(out != nullptr);
    if (out) out->push_back({bare, std::string(fragment), target.value_or("")});
  }
}

void unpack_forms(Unpacker& in, std::vector<std::pair<std::string, std::string>>* out) {
  std::size_t n = in.number();
  for (std::size_t k = 0; k < n; ++k) {
    auto target = in.address(out != nullptr);
    std::string_view field = in.text();
    if (out) out->emplace_back(target.value_or(""), std::string(field));
  }
}

// The null returned for a part not asked for is what tells the unpackers to skip that section.
template <typename T>
T* wanted(T& field, unsigned parts, unsigned part) {
  return (parts & part) ? &field : nullptr;
}

}  // namespace

// Number 0 is "" from the start, so the zeros in lang_ already read as no language before any put.
FactsTable::FactsTable(std::size_t pages, std::shared_ptr<const AddressTable> table)
    : table_(std::move(table)), flags_(pages, 0), lang_(pages, 0), langs_{""}, packed_(pages) {
  lang_numbers_.emplace("", 0);
}

std::uint32_t FactsTable::lang_number(const std::string& lang) {
  // The candidate number is the size of langs_ before the push, so it is the index the new
  // language gets. A known language keeps its earlier number, and langs_ must not grow.
  auto [it, added] = lang_numbers_.emplace(lang, static_cast<std::uint32_t>(langs_.size()));
  if (added) langs_.push_back(lang);
  return it->second;
}

void FactsTable::put(std::size_t i, const Facts& f) {
  // kHas is set even when the page has no lists; it tells such a page from a position that was not
  // filled.
  flags_[i] =
      kHas | (f.tree ? kTree : 0) | (f.tagged ? kTagged : 0) | (f.next_linked ? kNextLinked : 0);
  lang_[i] = lang_number(f.lang);
  packed_[i] = empty_lists(f) ? StoredText() : blocks_.add(pack(f, table_.get()));
}

void FactsTable::clear(std::size_t i) {
  flags_[i] = 0;
  lang_[i] = 0;
  packed_[i] = StoredText();
}

std::size_t FactsTable::bytes() const {
  std::size_t n = flags_.capacity() + lang_.capacity() * sizeof(std::uint32_t) +
                  packed_.capacity() * sizeof(StoredText) + blocks_.bytes();
  // A capacity up to 15 is counted as held inside the string object; a longer one adds its heap
  // buffer and terminator.
  for (const auto& l : langs_) n += sizeof(l) + (l.capacity() > 15 ? l.capacity() + 1 : 0);
  return n;
}

// Adds up gaps until the total reaches h, without building the list. With ids 5, 9, 20, asking for
// 7 stops at 9 and answers false.
bool FactsTable::has_id(std::size_t i, std::uint32_t h) const {
  Unpacker in(packed_[i], table_.get());
  std::size_t n = in.number();
  std::uint32_t id = 0;
  for (std::size_t k = 0; k < n; ++k) {
    id += static_cast<std::uint32_t>(in.number());
    if (id >= h) return id == h;
  }
  return false;
}

std::optional<Facts> FactsTable::get(std::size_t i, unsigned parts) const {
  if (!has(i)) return std::nullopt;
  Facts f;
  f.lang = lang(i);
  f.tree = flags_[i] & kTree;
  f.tagged = flags_[i] & kTagged;
  f.next_linked = flags_[i] & kNextLinked;
  if (packed_[i].empty() || parts == kFlagsOnly) return f;
  // Each section is read in pack's order, asked for or not, because a section's start is known
  // only once those before it have been read.
  Unpacker in(packed_[i], table_.get());
  unpack_ids(in, wanted(f.ids, parts, kIds));
  unpack_frags(in, wanted(f.frags, parts, kFrags));
  in.targets(wanted(f.next, parts, kLinks));
  in.targets(wanted(f.prev, parts, kLinks));
  for (auto& r : f.res) in.addresses(wanted(r, parts, kRes));
  unpack_forms(in, wanted(f.forms, parts, kForms));
  return f;
}

}  // namespace zelto::checks::indexation
