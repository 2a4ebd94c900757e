/*
 * Stores the keys and values of imported rows in parallel, joined by a key's place, a number
 * counted from 0 that does not change once given. Key text lies in blocks, found through a hash
 * table that holds places only. Records uses the place to reach a key's sums and flags, or its
 * JSON record, so a key must be placed before its values are touched. Sums gather while rows are
 * read and become JSON only when a record is asked for.
 */
#include "records.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "core/name_hash.h"
#include "core/numbers.h"

namespace zelto::dataimport {

namespace {

constexpr std::size_t kBlock = 1 << 20;  // key text is kept in blocks of this size
// Must be a power of two: hashes become slots through the mask size - 1, and doubling keeps it
// valid.
constexpr std::size_t kFirstSlots = 64;

std::size_t width_of(Shape shape) {
  switch (shape) {
    case Shape::search:
    case Shape::landing:
      return 5;
    case Shape::sessions:
    case Shape::views:
      return 1;
    case Shape::json:
      break;
  }
  return 0;
}

// Clicks and impressions summed, the position averaged with its weights
// (one more when the positions were summed from 0), the click-through
// rate from the sums, else the first one a row gave.
Json search_record(const Records& r, std::size_t i, bool with_ctr, std::uint8_t flags) {
  double clicks = r.sum(i, 0), impressions = r.sum(i, 1), pos = r.sum(i, 2), posw = r.sum(i, 3);
  Json rec{{"clicks", clicks}, {"impressions", impressions}};
  // A position sum of 6 over a weight of 4 gives 1.5, written as 2.5 when positions were summed
  // from 0. Without weight no position is written.
  if (posw != 0) {
    rec["position"] = round_half_even(pos / posw + ((flags & Records::kFromZero) ? 1 : 0), 2);
  }
  if (with_ctr) {
    if (impressions != 0) {
      rec["ctr"] = round_half_even(clicks / impressions, 4);
    } else {
      // There is no ratio to take without impressions. The comparison below also turns -0.0 into
      // 0.0.
      double ctr = (flags & Records::kHasCtr) ? r.sum(i, 4) : 0.0;
      rec["ctr"] = ctr != 0 ? ctr : 0.0;
    }
  }
  return rec;
}

// A landing record; without an engagement column Zelto reads, the
// engagement is left out (unknown), never 0.
Json landing_record(const Records& r, std::size_t i, std::uint8_t flags) {
  Json rec{{"sessions", r.sum(i, 0)}, {"engagedSessions", r.sum(i, 1)}};
  // Flag bits are reused between shapes: 1 is kEngagement here but kHasCtr in a search kind.
  if (flags & Records::kEngagement) rec["userEngagementDuration"] = r.sum(i, 2);
  rec["keyEvents"] = r.sum(i, 3);
  if (flags & Records::kBounce) rec["bounceRate"] = r.sum(i, 4);
  return rec;
}

// The scheme and host a web address begins with ("https://example.com"),
// or empty for a key that is not one.
std::string_view head_of(std::string_view key) {
  for (std::string_view scheme : {"https://", "http://"}) {
    if (!key.starts_with(scheme)) continue;
    // The search starts behind the scheme's own slashes; an address without a path is taken whole.
    return key.substr(0, key.find('/', scheme.size()));
  }
  return {};
}

}  // namespace

std::pair<std::size_t, bool> Keys::place(std::string_view key) {
  // The head must stay fixed once a key is kept, since operator[] puts it back before every headed
  // rest. If the first key is no web address, it stays empty.
  if (at_.empty() && head_.empty()) head_ = head_of(key);
  // Grown at three quarters full: probes stay short, and a million keys
  // fit in two million slots.
  if (slots_.empty() || (at_.size() + 1) * 4 > slots_.size() * 3) grow();
  const Kept wanted = split(key);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = hash(wanted) & mask;; s = (s + 1) & mask) {
    std::uint32_t held = slots_[s];
    if (held == 0) {
      if (at_.size() >= UINT32_MAX - 1) {
        throw ReportError("A report holds more than 4,294,967,294 keys, more than Zelto reads.");
      }
      // The text is kept before the slot is filled, so a throw from keep leaves no slot naming a
      // missing key.
      at_.push_back(keep(wanted));
      slots_[s] = static_cast<std::uint32_t>(at_.size());
      return {at_.size() - 1, true};
    }
    if (kept(held - 1) == wanted) return {held - 1, false};
  }
}

Keys::Kept Keys::split(std::string_view key) const {
  if (!head_.empty() && key.starts_with(head_)) return {true, key.substr(head_.size())};
  return {false, key};
}

std::size_t Keys::hash(const Kept& k) {
  return NameHash{}(k.rest) ^ (k.headed ? 0x9E3779B97F4A7C15u : 0);
}

// Reads back the varint keep wrote, lowest seven bits first: bytes 0xC9 0x01 give 73 + 128 = 201,
// a headed rest of 100 bytes. The view points into a block that is never reallocated.
Keys::Kept Keys::kept(std::size_t i) const {
  std::uint64_t at = at_[i];
  const char* p = blocks_[at >> 32].get() + (at & 0xFFFFFFFFu);
  std::size_t size = 0;
  for (int shift = 0;; shift += 7) {
    auto byte = static_cast<unsigned char>(*p++);
    size |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) break;
  }
  return {(size & 1) != 0, {p, size >> 1}};
}

std::string Keys::operator[](std::size_t i) const {
  const Kept k = kept(i);
  std::string key;
  key.reserve((k.headed ? head_.size() : 0) + k.rest.size());
  if (k.headed) key = head_;
  key += k.rest;
  return key;
}

std::uint64_t Keys::keep(const Kept& key) {
  char length[10];
  std::size_t n = 0;
  for (std::size_t v = key.rest.size() * 2 + (key.headed ? 1 : 0);; v >>= 7) {
    length[n++] = static_cast<char>((v & 0x7F) | (v >= 0x80 ? 0x80 : 0));
    if (v < 0x80) break;
  }
  const std::size_t need = n + key.rest.size();
  // A key never spans two blocks: one that does not fit leaves the remaining room unused and opens
  // a new block, larger than kBlock if need be.
  if (need > room_ - used_ || blocks_.empty()) {
    if (key.rest.size() > UINT32_MAX - sizeof length) {
      throw ReportError("A report holds a key longer than 4 GiB, more than Zelto reads.");
    }
    room_ = std::max(kBlock, need);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(room_));
    used_ = 0;
  }
  char* to = blocks_.back().get() + used_;
  std::memcpy(to, length, n);
  std::memcpy(to + n, key.rest.data(), key.rest.size());
  std::uint64_t at = (static_cast<std::uint64_t>(blocks_.size() - 1) << 32) | used_;
  used_ += need;
  return at;
}

void Keys::grow() {
  std::vector<std::uint32_t> slots(std::max(kFirstSlots, slots_.size() * 2), 0);
  const std::size_t mask = slots.size() - 1;
  // The keys are distinct, so the first free slot will do without a comparison. Their places stay
  // as they were.
  for (std::size_t i = 0; i < at_.size(); ++i) {
    std::size_t s = hash(kept(i)) & mask;
    while (slots[s] != 0) s = (s + 1) & mask;
    slots[s] = static_cast<std::uint32_t>(i + 1);
  }
  slots_.swap(slots);
}

Records::Records(Shape shape, bool ctr) : shape_(shape), ctr_(ctr), width_(width_of(shape)) {}

// Only a new key makes room, and only in the stores its shape uses, which keeps them in step with
// the keys. Deques grow at the end without moving elements, so references already handed out stay
// valid.
std::pair<std::size_t, bool> Records::place(std::string_view key) {
  auto placed = keys_.place(key);
  if (!placed.second) return placed;
  if (shape_ == Shape::json) {
    json_.emplace_back();
  } else {
    sums_.resize(sums_.size() + width_, 0.0);
    flags_.push_back(0);
  }
  return placed;
}

// A page in two rows of one table gives true, then false, so SearchRows::take clears its sums once
// and adds both rows. Keys beyond the marks count as unseen.
bool Records::first_in_table(std::size_t i) {
  if (i >= in_table_.size()) in_table_.resize(i + 1, false);
  if (in_table_[i]) return false;
  in_table_[i] = true;
  return true;
}

Json Records::record(std::size_t i) const {
  switch (shape_) {
    case Shape::json:
      return json_[i];
    case Shape::search:
      return search_record(*this, i, ctr_, flags_[i]);
    case Shape::landing:
      return landing_record(*this, i, flags_[i]);
    case Shape::sessions:
      return Json{{"sessions", sum(i, 0)}};
    case Shape::views:
      return Json{{"screenPageViews", sum(i, 0)}};
  }
  return Json();
}

// The first call for a pair settles its shape and ctr; later calls ignore both arguments.
Records& Imported::at(const std::string& source, const std::string& kind, Shape shape, bool ctr) {
  for (auto& [pair, records] : pairs_) {
    if (pair.first == source && pair.second == kind) return records;
  }
  pairs_.emplace_back(std::make_pair(source, kind), Records(shape, ctr));
  return pairs_.back().second;
}

Json& Imported::entry(const std::string& source, const std::string& kind, std::string_view key) {
  Records& records = at(source, kind);
  return records.json(records.place(key).first);
}

// Unlike at, this never makes the pair. A pair without records counts too.
bool Imported::has(const std::string& source, const std::string& kind) const {
  return std::any_of(pairs_.begin(), pairs_.end(), [&](const auto& p) {
    return p.first.first == source && p.first.second == kind;
  });
}

void Imported::erase(const std::string& source, const std::string& kind) {
  pairs_.remove_if(
      [&](const auto& p) { return p.first.first == source && p.first.second == kind; });
}

Json records_json(const Records& records) {
  Json out = Json::object();
  auto& object = out.get_ref<Json::object_t&>();
  object.reserve(records.size());
  // Keys are distinct: appended, never looked for.
  for (std::size_t i = 0; i < records.size(); ++i) {
    object.emplace_back(records.key(i), records.record(i));
  }
  return out;
}

}  // namespace zelto::dataimport
