// The reports a running crawl makes between batches: the growth report
// ("@GROW" and "@ACCT", the `acct` setting) and the disk report ("@DISK",
// and the disk stop when free space runs short).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "../address/url.h"
#include "../store/store.h"
#include "crawl/url_account/url_account.h"

namespace zelto::crawl {

// The URL account is the account module's; its counter serves the growth
// report too.
using acct::Acct;
using acct::classify;
using Tally = acct::Counter;

// The growth state of one crawl: what was found and fetched per growth key.
struct Growth {
  Tally found, got, depth;
  std::map<std::string, std::string> kind, ex;
  std::map<std::string, std::set<std::string>> flags;
  Tally was_found, was_got;
  double at = 0;      // time of the previous report
  double every = 60;  // seconds between reports (ZELTO_GROW_SECS)

  // Made at the start of a crawl: "at" 40 seconds back.
  static Growth start();
  // The crawl's intake of a URL it newly recorded.
  void met(const std::string& u, const std::string& url_kind, long long depth);
  void met(const Address& a, const std::string& url_kind, long long depth);
};

// Off-site stylesheets, scripts, fonts and images that pages of the crawl use.
struct Offsite {
  static constexpr std::size_t MAX = 50000;
  std::set<std::string> urls;
  std::int64_t files = 0;
  std::int64_t images = 0;
  Tally hosts;
};
Offsite& offsite_tally();
// Registers u when it is an off-site file or image (the page worker).
void register_offsite(const std::string& u);

// File extension to growth group kind.
extern const std::map<std::string, std::string> RES_KIND;

// Prints "@GROW" and "@ACCT" and stores the account report as `acct`.
void grow_report(Growth& g, Acct& a, Store& st);

// The disk report's record: interval and time of the last attempt.
struct DiskWatch {
  double every = 30;
  double at = 0;
  static DiskWatch start();  // every = ZELTO_DISK_EVERY, first due 5 s on
};

// The safe-stop limit in bytes (ZELTO_DISK_STOP_BYTES, 3000000000).
long long disk_stop();

// Measures the run folder and the free space at most once per interval,
// prints "@DISK", and at a disk stop sets diskstop then halt.
void disk_report(DiskWatch& disk, const std::filesystem::path& out, Store& st,
                 std::atomic<bool>& halt, std::atomic<bool>& diskstop);

// How far a stopped crawl came, as every reader counts it (the run list's
// URLs fetched or failed): "after 207 URLs fetched", "after 1 URL fetched".
std::string urls_fetched_words(long long urls);

// The `stopped` sentence of a disk stop after `urls` URLs fetched.
std::string disk_stop_sentence(long long urls);

}  // namespace zelto::crawl
