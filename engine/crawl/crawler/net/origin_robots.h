// The robots.txt of every origin (scheme, host and port) a crawl fetches
// from, each read once and parsed once, shared by the crawl driver and the
// sitemap reader. A page on the crawled site but on another port or scheme
// obeys its own origin's file, as RFC 9309 asks. Another origin's file can
// be read aside, on a thread of its own, while the crawl goes on: a page of
// that origin waits only for what is left of its reading.
#pragma once

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "crawl/robots/robots.h"

namespace zelto::crawl {

// "scheme://host:port" of an address, the port written out even when it is
// the scheme's default; nullopt when the address cannot be split.
std::optional<std::string> origin_key(const std::string& url);

class OriginRobots {
 public:
  // Reads one robots.txt address; called once for each new origin.
  using Reader = std::function<robots::Fetched(const std::string& robots_url)>;

  // A reading prepared on the crawl's thread (its headers, its options)
  // and run on another.
  using Reading = std::function<robots::Fetched()>;
  using Aside = std::function<Reading(const std::string& robots_url)>;

  explicit OriginRobots(Reader read, Aside aside = {})
      : read_(std::move(read)), aside_(std::move(aside)) {}
  ~OriginRobots();
  OriginRobots(const OriginRobots&) = delete;
  OriginRobots& operator=(const OriginRobots&) = delete;

  // The rules of url's origin read elsewhere (the start address's).
  void put(const std::string& url, robots::Robots rules);
  // The rules for url's origin, reading its robots.txt the first time.
  // An address that cannot be split gets the rules that allow nothing.
  const robots::Robots& for_url(const std::string& url);
  // The rules for url's origin when they were read already, else null.
  const robots::Robots* known(const std::string& url);
  // Starts reading url's origin's robots.txt aside, when it is neither read
  // nor being read and an Aside was given.
  void read_aside(const std::string& url);
  // True when url's origin's robots.txt was read and nothing answered it.
  bool unreachable(const std::string& url);
  // True when the agent may fetch url under its origin's robots.txt; always
  // true, without reading any file, once the rules are set aside.
  bool allowed(const std::string& url, const std::string& token);
  // A crawl told to ignore robots.txt (a staging site of the user's own)
  // fetches what the files disallow; the files are still read and kept.
  void set_aside() { obeyed_ = false; }
  bool obeyed() const { return obeyed_; }
  // How many origins' files were read or given.
  std::size_t size() const { return by_origin_.size(); }

 private:
  // Moves a finished reading aside of this origin into by_origin_, waiting
  // for it when `wait`; true when the origin's rules are then known.
  bool settle(const std::string& key, bool wait);
  void keep(const std::string& key, robots::Fetched got);

  Reader read_;
  Aside aside_;
  bool obeyed_ = true;
  std::map<std::string, std::unique_ptr<robots::Robots>> by_origin_;
  std::map<std::string, std::future<robots::Fetched>> reading_;
  std::map<std::string, bool> unanswered_;
};

}  // namespace zelto::crawl
