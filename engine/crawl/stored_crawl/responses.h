// The crawl's stored responses, held compactly for the whole audit: one
// record per address in the order of the crawl's address table, the
// records' texts in shared blocks (a canonical naming the page's own
// address points at the table's text). A page's title, description and H1,
// most of what its record would hold and read by few checks, stay in the
// database: Crawl::page_texts reads them when asked. Read like a map from address to record:
// size, count, find, at, get, iteration in address order yielding
// (address, record).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "address_table.h"
#include "body_hash.h"
#include "position_iterator.h"
#include "stored_text.h"

namespace zelto::checks {

// A stored response.
struct Response {
  std::optional<std::int64_t> status;
  StoredText ctype;
  std::int64_t size = 0;
  StoredText redirect_to;
  StoredText canonical;
  StoredText robots;
  BodyHash body_hash;
};

// The texts of a page the crawl stored with its response, "" each when none.
struct PageTexts {
  std::string title;
  std::string description;
  std::string h1;
};

class Responses {
 public:
  using value_type = std::pair<const std::string&, const Response&>;

  Responses() : table_(std::make_shared<const AddressTable>()) {}
  // The records of table's addresses, by position; texts holds their texts.
  Responses(std::shared_ptr<const AddressTable> table, std::vector<Response> records,
            TextBlocks texts)
      : table_(std::move(table)), records_(std::move(records)), texts_(std::move(texts)) {}

  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  // The record of url, nullptr when the crawl stored none.
  const Response* get(std::string_view url) const {
    const std::size_t i = table_->find(url);
    return i == AddressTable::npos ? nullptr : &records_[i];
  }
  std::size_t count(std::string_view url) const { return get(url) ? 1 : 0; }
  const Response& at(std::string_view url) const {
    const Response* r = get(url);
    if (!r) throw std::out_of_range("no response is stored for " + std::string(url));
    return *r;
  }
  const Response& record(std::size_t position) const { return records_[position]; }
  const std::shared_ptr<const AddressTable>& table() const { return table_; }

  using const_iterator = PositionIterator<Responses>;
  value_type value_at(std::size_t i) const { return {table_->at(i), records_[i]}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, records_.size()}; }
  const_iterator find(std::string_view url) const {
    const std::size_t i = table_->find(url);
    return i == AddressTable::npos ? end() : const_iterator(this, i);
  }

 private:
  std::shared_ptr<const AddressTable> table_;
  std::vector<Response> records_;
  TextBlocks texts_;
};

}  // namespace zelto::checks
