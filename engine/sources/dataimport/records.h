// The imported rows of one read, kept compact: every (source, kind) holds
// its keys once, in first order, in blocks of text found again through an
// index of their places, and its values as a few sums a key where the kind
// is a sum of rows (search, landing pages, days, views), as JSON only where
// it is not (Clarity, Bing AI). A report of a million pages then costs its
// keys and five numbers a key, not a JSON object a row.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dataimport.h"

namespace zelto::dataimport {

// Distinct keys in the order they first came. The scheme and host of the
// first key, when it is a web address, are kept once: a key that begins
// with them keeps only the rest (the pages of one site then cost their
// paths, not their full addresses).
class Keys {
 public:
  // The place of `key`, and true when it is new (kept then).
  std::pair<std::size_t, bool> place(std::string_view key);
  std::string operator[](std::size_t i) const;
  std::size_t size() const { return at_.size(); }

 private:
  // A key as kept: whether it begins with the shared head, and the rest.
  struct Kept {
    bool headed;
    std::string_view rest;
    bool operator==(const Kept&) const = default;
  };
  Kept split(std::string_view key) const;
  Kept kept(std::size_t i) const;
  static std::size_t hash(const Kept& k);
  std::uint64_t keep(const Kept& key);
  void grow();
  std::string head_;  // the first key's scheme and host, or empty
  // Each key's rest behind its length and head flag (a varint of length * 2
  // + flag), in blocks; a key is found by its block in the high 32 bits of
  // its place and its offset in the low.
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0, room_ = 0;  // of the last block
  std::deque<std::uint64_t> at_;
  std::vector<std::uint32_t> slots_;  // a key's place + 1; 0 for an empty slot
};

// How a kind's values are kept and written as JSON records.
enum class Shape {
  json,      // a JSON record a key
  search,    // clicks, impressions, position sum and weight, ctr; "ctr" written when `ctr`
  landing,   // sessions, engaged sessions, engagement time, key events, bounce rate
  sessions,  // sessions
  views,     // page views
};

class Records {
 public:
  explicit Records(Shape shape = Shape::json, bool ctr = false);
  Shape shape() const { return shape_; }
  std::size_t size() const { return keys_.size(); }
  std::string key(std::size_t i) const { return keys_[i]; }
  // The place of `key` and true when it is new: its sums are 0, its flags
  // none, its JSON record null.
  std::pair<std::size_t, bool> place(std::string_view key);
  double& sum(std::size_t i, std::size_t k) { return sums_[i * width_ + k]; }
  double sum(std::size_t i, std::size_t k) const { return sums_[i * width_ + k]; }
  std::uint8_t& flags(std::size_t i) { return flags_[i]; }
  // Search kinds: a later table's rows of a key replace an earlier one's.
  // `next_table` starts a table; `first_in_table` is true once a key, the
  // first time the table gives it.
  void next_table() { in_table_.assign(in_table_.size(), false); }
  bool first_in_table(std::size_t i);
  Json& json(std::size_t i) { return json_[i]; }
  // Key i's record as the import writes it.
  Json record(std::size_t i) const;

  // Flags of the search shape.
  static constexpr std::uint8_t kHasCtr = 1, kFromZero = 2;
  // Flags of the landing shape.
  static constexpr std::uint8_t kEngagement = 1, kBounce = 2;

 private:
  Shape shape_;
  bool ctr_;
  std::size_t width_;
  Keys keys_;
  std::deque<double> sums_;
  std::deque<std::uint8_t> flags_;
  std::vector<bool> in_table_;
  std::deque<Json> json_;
};

// (source, kind) to its records; pairs keep their first order.
class Imported {
 public:
  // Made empty, with `shape`, on first use.
  Records& at(const std::string& source, const std::string& kind, Shape shape = Shape::json,
              bool ctr = false);
  // The JSON record under `key` of a JSON kind (null when new).
  Json& entry(const std::string& source, const std::string& kind, std::string_view key);
  bool has(const std::string& source, const std::string& kind) const;
  void erase(const std::string& source, const std::string& kind);
  using Pairs = std::list<std::pair<std::pair<std::string, std::string>, Records>>;
  Pairs& pairs() { return pairs_; }
  const Pairs& pairs() const { return pairs_; }

 private:
  Pairs pairs_;  // a list, so records stay where they are while others are added
};

// The records of one kind as a JSON object of key to record, in key order.
Json records_json(const Records& records);

}  // namespace zelto::dataimport
