// The page sampler of a sampled crawl (--sample n): it reads a site
// address group by address group until each page family met has n fetched
// pages.
//
// Every group with queued pages gets a probe of one or two picks; after
// that it gets more only while some family met among its fetched pages is
// short of n over the whole crawl, with at most as many pages in flight as
// the largest shortfall, and never more than `cap` picks. Each pass of
// `pick` hands out at most one URL per group, groups in the order they were
// found. Within a group the picks alternate between the URL with the most
// added pages below its path (a section page) and one with none below it
// (a leaf page); among equals the most often met URL wins, then the URL
// that sorts last.
//
// Only pages (kind "html") enter the sampler; it stores nothing itself.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "core/name_hash.h"

namespace zelto::crawl {

class Sampler {
 public:
  // Sets the cap of one group: n times this, at least the probe.
  static constexpr long long GROUP_FAMILIES = 8;

  explicit Sampler(long long n);
  Sampler(const Sampler&) = delete;
  Sampler& operator=(const Sampler&) = delete;

  // The crawl met url (new or known).
  void ref(std::string_view url);
  // Offers a URL new to the crawl; kinds other than "html" are ignored.
  void add(std::string_view url, std::string_view kind);
  // How many added page URLs lie below the URL's path taken as a folder.
  long long size(std::string_view url) const;
  // How many more URLs group g may hand out now.
  long long room(std::string_view g) const;
  // How many URLs could be handed out now, over all groups.
  long long due() const;
  // Up to k URLs to fetch next, in the order they were chosen.
  std::vector<std::string> pick(long long k);
  // A handed-out URL will be fetched again: its pick is given back and it
  // returns to its group.
  void retry(std::string_view url);
  // A handed-out URL answered with a redirect: its pick is given back.
  void moved(std::string_view url);
  // The outcome of a handed-out URL, with the page family when one is known.
  void seen(std::string_view url, std::optional<std::string_view> family = std::nullopt);

  // The `sample_result` setting: per_group, address_groups, families (by
  // descending count, ties in the order first counted), left_for_sample.
  std::string sample_result(long long left_for_sample) const;

  long long n() const { return n_; }
  long long probe() const { return probe_; }
  long long cap() const { return cap_; }
  // Group keys in the order their first URL was added.
  std::vector<std::string> order() const;
  long long taken(std::string_view g) const;
  long long back(std::string_view g) const;
  long long queued(std::string_view g) const;  // URLs in the group's set

 private:
  using Id = std::uint32_t;
  struct Url {
    std::string text;
    std::string group;   // empty until described
    std::string folder;  // the path taken as a folder, for size()
    long long refs = 0;
    bool described = false;
    bool queued = false;
  };
  // A heap entry: rank is size (section picks) or size == 0 (leaf picks).
  struct Entry {
    long long rank;
    long long refs;
    Id id;
  };
  struct Group {
    std::string key;
    bool in_order = false;
    long long count = 0;  // URLs in the set
    long long taken = 0;
    long long back = 0;
    std::map<std::string, long long> families;
    std::vector<Entry> sections;  // max-heap by (size, refs, url)
    std::vector<Entry> leaves;    // max-heap by (size == 0, refs, url)
  };

  Id intern(std::string_view url);
  Url& described(Id id);
  Group& group_of(const std::string& key);
  const Group* find_group(std::string_view key) const;
  long long size_of(const Url& u) const;
  long long room_of(const Group& g) const;
  long long total_of(const std::string& family) const;
  void enqueue(Id id);
  void push_entries(Id id);
  void push(Group& g, std::vector<Entry>& heap, Entry e);
  void compact(std::vector<Entry>& heap, bool sections);
  Id take_best(Group& g, bool sections);
  bool ranks_below(const Entry& a, const Entry& b) const;

  long long n_;
  long long probe_;
  long long cap_;
  std::vector<Url> urls_;
  NameMap<Id> ids_;
  std::vector<Group> groups_;
  NameMap<std::size_t> group_index_;
  std::vector<std::size_t> order_;
  NameMap<long long> under_;
  NameMap<std::vector<Id>> by_folder_;                    // added URLs per folder key
  std::vector<std::pair<std::string, long long>> total_;  // in first-counted order
  NameMap<std::size_t> total_index_;
};

}  // namespace zelto::crawl
