// The page templates of one ticket build: every HTML page's template,
// stored in url_templates and templates and written as templates.json,
// held by the page's position in the crawl's address table.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>
#include "core/name_hash.h"

#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::checks {
class Crawl;
}

namespace zelto::tickets {

struct TemplateRecord {
  std::vector<std::pair<std::string, std::int64_t>> hashes;  // in counting order
  std::int64_t pages = 0;
  std::string example;
  void count(const std::string& hash) {
    ++pages;
    for (auto& [h, n] : hashes) {
      if (h == hash) {
        ++n;
        return;
      }
    }
    hashes.emplace_back(hash, 1);
  }
  std::string common_hash() const {
    const std::pair<std::string, std::int64_t>* best = nullptr;
    for (const auto& h : hashes) {
      if (!best || h.second > best->second) best = &h;
    }
    return best ? best->first : "";
  }
};

// Keeps insertion order with lookup by name. Each name is held once: the
// lookup refers to the item's own copy, which the deque never moves.
template <typename T>
struct Ordered {
  std::deque<std::pair<std::string, T>> items;
  NameViewMap<std::size_t> at;
  T& get(const std::string& k, const T& fresh) {
    auto it = at.find(k);
    if (it != at.end()) return items[it->second].second;
    items.emplace_back(k, fresh);
    at.emplace(items.back().first, items.size() - 1);
    return items.back().second;
  }
  const T* find(const std::string& k) const {
    auto it = at.find(k);
    return it == at.end() ? nullptr : &items[it->second].second;
  }
};

// Texts each held once and named by a number in the order first kept.
class Names {
 public:
  std::uint32_t id(std::string_view text) {
    auto it = ids_.find(text);
    if (it != ids_.end()) return it->second;
    texts_.emplace_back(text);
    auto n = static_cast<std::uint32_t>(texts_.size() - 1);
    ids_.emplace(texts_.back(), n);
    return n;
  }
  const std::string& text(std::uint32_t n) const { return texts_[n]; }
  void clear() {
    ids_.clear();
    texts_.clear();
  }

 private:
  std::deque<std::string> texts_;
  NameViewMap<std::uint32_t> ids_;
};

// The template of every page judged so far: by position in the crawl's
// address table (template number + 1, NONE when not judged), with a small
// map for addresses off the table.
struct PageTemplates {
  static constexpr std::uint32_t NONE = 0;  // no template judged yet

  std::shared_ptr<const checks::AddressTable> table;
  Names names;
  std::vector<std::uint32_t> by_position;
  NameMap<std::uint32_t> off_table;
  std::string grouping = "skeleton";
  Ordered<TemplateRecord> templates;
  // The readable names of the templates keyed by skeleton ("t-…").
  std::map<std::string, std::string> labels;
  // The groups keyed by a skeleton that only finding URLs which are no
  // pages take (a site's "not found" pages), each with its first URL and
  // how many URLs it holds.
  struct Outside {
    std::string example;
    std::int64_t urls = 0;
  };
  std::map<std::string, Outside> outside;

  // A template's readable name, "" when its key reads already.
  std::string label_of(const std::string& name) const {
    auto it = labels.find(name);
    return it == labels.end() ? "" : it->second;
  }

  // The template number of url, nullopt when none is set.
  std::optional<std::uint32_t> find(const std::string& url) const {
    std::size_t at = table->find(url);
    if (at != checks::AddressTable::npos) {
      if (by_position[at] == NONE) return std::nullopt;
      return by_position[at] - 1;
    }
    auto it = off_table.find(url);
    if (it == off_table.end()) return std::nullopt;
    return it->second;
  }
  void set(const std::string& url, std::string_view name) {
    std::uint32_t n = names.id(name);
    std::size_t at = table->find(url);
    if (at != checks::AddressTable::npos) {
      by_position[at] = n + 1;
    } else {
      off_table[url] = n;
    }
  }
};

// The templates of the crawl's HTML pages, stored in the crawl database.
PageTemplates page_templates(checks::Crawl& crawl);

// A finding's URL that is no HTML page takes its address group among the
// other such URLs: each of them with pages grouped by address, else those
// without a body; the rest keep the template of their HTML, and a template
// no page has is named as the page groups are (`outside`).
void group_other_urls(checks::Crawl& crawl, PageTemplates& p);

// Writes templates.json into stage: each page template with its pages,
// skeletons, example and readable name, then each group only URLs that
// are no pages take, with 0 pages and its URLs.
void write_templates(const PageTemplates& p, const std::filesystem::path& stage);

// The template of a finding's URL; a URL that is no page is judged once,
// however many findings name it.
std::uint32_t template_number(checks::Crawl& crawl, PageTemplates& p, const std::string& url);

}  // namespace zelto::tickets
