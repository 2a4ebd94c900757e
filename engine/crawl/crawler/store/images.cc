// Image sampling; see images.h.
#include "store/images.h"

#include "address/groups.h"
#include "common/crawl_options.h"
#include "core/sqlite.h"
#include "store/store.h"

namespace zelto::crawl {

// Holds one sample shared by the whole program. sample_init clears it and refills it from the
// database, and sample_keeps then extends it page by page; both add through take_if_room, so the
// addresses and the group counts change together.
ImageSample SAMPLE;

namespace {

constexpr std::string_view kFetchedPages =
    // clang-format off
    "SELECT r.url FROM responses r JOIN urls u ON u.url=r.url WHERE u.kind='html' AND r.status=200 ORDER BY r.fetched_at";
// clang-format on

// Adds url when its group has room; true when it was added.
bool take_if_room(const std::string& url, long long per_group) {
  // A group not seen before starts at 0 here. The count rises even if the address is already in
  // pages, which is why sample_keeps looks there first.
  long long& count = SAMPLE.n[address_group(url)];
  if (count >= per_group) return false;
  SAMPLE.pages.insert(url);
  ++count;
  return true;
}

}  // namespace

void sample_init(Store& st) {
  sample_init(st.db);
}

void sample_init(sql::Db& db) {
  SAMPLE = ImageSample{};
  long long per_group = OPTS.sample_images;
  if (per_group == 0) return;
  db.each(kFetchedPages, {}, [&](const sql::Row& row) {
    take_if_room(row.at(0).as_text(), per_group);
    return true;
  });
}

bool sample_keeps(std::string_view url, long long status) {
  long long per_group = OPTS.sample_images;
  if (per_group == 0) return true;
  std::string address(url);
  // A page already in the sample stays in it whatever its status is now.
  if (SAMPLE.pages.contains(address)) return true;
  if (status != 200) return false;
  return take_if_room(address, per_group);
}

}  // namespace zelto::crawl
