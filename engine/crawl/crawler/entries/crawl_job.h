// The engine host's way into the crawl: the crawl and resume jobs load
// libzelto_crawl.so by name and call zelto_crawl_job with the crawl module's
// own command words (start, run folder, options) and the job's steering.
#pragma once

#include <cstddef>

extern "C" {

struct ZeltoCrawlHooks {
  void* ctx;
  // Non-zero once the job was asked to stop safely.
  int (*stop_asked)(void* ctx);
  // How many requests to end the current phase arrived so far.
  int (*next_count)(void* ctx);
  // Writes the start of the `stopped` sentence ("by the user…") into buf.
  void (*stop_words)(void* ctx, char* buf, std::size_t size);
  // Non-zero: a crawl through Chrome also renders each HTML page it fetches
  // (the engine host's --render), in the context that passed the site.
  int render_pages;
  // Non-zero: the crawl fetches what robots.txt disallows (the engine
  // host's --ignore-robots); the checks still read the live file.
  int ignore_robots;
  // Not null: the robots.txt text the crawl obeys in place of the live file
  // of the start address's origin (the engine host's --robots-draft); the
  // live file is still read and stored for the checks.
  const char* robots_draft;
  // Out: on status 0 the JSON {"fetched": n, "stopped": text}; otherwise the
  // sentence that says why the crawl failed.
  char answer[4096];
};

// Status 0: the crawl ended (possibly stopped safely); 1: it failed or the
// site refused it (answer holds the sentence); 2: the words were wrong.
int zelto_crawl_job(int argc, char** argv, ZeltoCrawlHooks* hooks);

using ZeltoCrawlJobFn = int (*)(int, char**, ZeltoCrawlHooks*);

// The same words checked without crawling, so that a start the crawl would
// refuse is refused before its run folder is made; nothing is read of the
// run folder and nothing is written. Status 0: the crawl would start; 2:
// the words are wrong; 1: a value the crawl cannot use (a pattern that does
// not compile, an address list that cannot be read). `said` then holds the
// sentence.
int zelto_crawl_check(int argc, char** argv, char* said, std::size_t size);

using ZeltoCrawlCheckFn = int (*)(int, char**, char*, std::size_t);
}
