#include "net/external_check.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

#include "address/url.h"
#include "core/numbers.h"
#include "core/text.h"
#include "net/identity.h"
#include "net/site_requests.h"
#include "store/safe_out.h"

namespace zelto::crawl {

namespace {

constexpr std::size_t kMessageChars = 120;
// The count is told every tenth address, and at least this often while
// slow addresses keep it still.
constexpr auto kCountEvery = std::chrono::seconds(1);

std::string host_name(const std::string& url) {
  try {
    return ascii_lower(split_url(url).host.value_or(""));
  } catch (const std::exception&) {
    return "";
  }
}

std::string port_of(const std::string& url) {
  try {
    SplitUrl u = split_url(url);
    if (!u.port_text.empty()) return u.port_text;
    return ascii_lower(u.scheme) == "https" ? "443" : "80";
  } catch (const std::exception&) {
    return "80";
  }
}

std::string bare_host(std::string h) {
  if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  return h;
}

bool numeric(const std::string& h) {
  in6_addr a6;
  in_addr a4;
  return inet_pton(AF_INET, h.c_str(), &a4) == 1 || inet_pton(AF_INET6, h.c_str(), &a6) == 1;
}

std::string media_type(const http::Headers& h) {
  std::string raw = h.get("Content-Type").value_or("");
  return ascii_lower(strip(raw.substr(0, raw.find(';'))));
}

bool redirect_status(int s) {
  return s == 301 || s == 302 || s == 303 || s == 307 || s == 308;
}

std::string cut(const std::string& text) {
  std::u32string u = to_u32(repair_utf8(text));
  return u.size() <= kMessageChars ? repair_utf8(text)
                                   : from_u32(std::u32string_view(u).substr(0, kMessageChars));
}

// The state of one run, shared by every address's steps (all on the loop's
// one thread).
class Run : public std::enable_shared_from_this<Run> {
 public:
  Run(Store& st, const ExternalOptions& o, std::function<bool()> stop, long long total,
      long long done, bool site_inward)
      : st_(st),
        o_(o),
        stop_(std::move(stop)),
        total_(total),
        done_(done),
        site_inward_(site_inward) {
    http::ClientOptions co = crawl_client_options(o.timeout);
    co.cookies = no_cookies();
    co.timeout = o.timeout;
    client_ = std::make_unique<http::AsyncClient>(co, o.timing);
  }

  void go(std::vector<std::string> urls) {
    urls_ = std::move(urls);
    fill();
    client_->run();
  }
  long long done() const { return done_; }

 private:
  struct Address {
    std::string u, cur;
    std::optional<int> first;
    int n = 0;
    std::set<std::string> seen;
    double t0 = 0;
    std::vector<std::string> resolve;
  };

  bool stopped() const { return stop_ && stop_(); }

  void fill() {
    while (active_ < o_.workers && next_ < urls_.size()) {
      ++active_;
      begin(urls_[next_++]);
    }
  }

  void release() {
    --active_;
    fill();
  }

  void begin(const std::string& u) {
    if (stopped()) return release();
    auto a = std::make_shared<Address>();
    a->u = a->cur = u;
    a->seen.insert(u);
    a->t0 = client_->now();
    step(a);
  }

  // One request of the chain: the host's addresses first, then its turn.
  void step(std::shared_ptr<Address> a) {
    if (stopped()) return release();
    std::string h = bare_host(host_name(a->cur));
    try {
      if (h.empty()) {
        throw http::RequestError("InvalidURL", "The address " + a->cur + " names no host.");
      }
      std::vector<std::string> addrs = numeric(h) ? std::vector<std::string>{h} : o_.resolve(h);
      if (!site_inward_) {
        for (const auto& ad : addrs)
          if (inward_address(ad))
            return fail(a, "NotAsked: " + h + " resolves to " + ad +
                               ", an address inside a private network, and the crawled site "
                               "is not on one");
      }
      a->resolve.clear();
      if (!numeric(h)) {
        std::string joined;
        for (const auto& ad : addrs)
          joined += (joined.empty() ? "" : ",") +
                    (ad.find(':') != std::string::npos ? "[" + ad + "]" : ad);
        a->resolve.push_back(h + ":" + port_of(a->cur) + ":" + joined);
      }
    } catch (const http::RequestError& e) {
      return fail(a, e.kind() + ": " + cut(e.what()));
    }
    ask(a, "HEAD");
  }

  // Lets a request to host h through at least per_host after the last one.
  void turn(const std::string& h, std::function<void()> go) {
    double now = client_->now();
    auto it = last_.find(h);
    double at = it == last_.end() ? now : std::max(now, it->second + o_.per_host);
    last_[h] = at;
    if (at <= now) return go();
    client_->at(at, std::move(go));
  }

  void ask(std::shared_ptr<Address> a, const std::string& method) {
    auto self = shared_from_this();
    turn(host_name(a->cur), [self, a, method] {
      if (self->stopped()) return self->release();
      http::Request r;
      r.method = method;
      r.url = a->cur;
      r.headers = hdrs();  // never the site's allow-list header
      r.follow_redirects = false;
      r.timeout = self->o_.timeout;
      r.resolve = a->resolve;
      r.max_body = 0;  // headers only
      r.truncate_body = true;
      self->client_->send(r, [self, a, method](http::AsyncResult res) {
        if (res.error) {
          try {
            std::rethrow_exception(res.error);
          } catch (const http::RequestError& e) {
            return self->fail(a, e.kind() + ": " + cut(e.what()));
          } catch (const std::exception& e) {
            return self->fail(a, "Error: " + cut(e.what()));
          }
        }
        const http::Response& r = *res.response;
        if (method == "HEAD" && r.status >= 400) return self->ask(a, "GET");
        self->answered(a, r);
      });
    });
  }

  void answered(std::shared_ptr<Address> a, const http::Response& r) {
    if (!a->first) a->first = r.status;
    std::string loc = r.headers.get("Location").value_or("");
    if (redirect_status(r.status) && !strip(loc).empty() && a->n < o_.hops) {
      a->cur = http::resolve_location(a->cur, strip(loc));
      ++a->n;
      if (a->seen.count(a->cur)) return write(a, r.status, "redirect loop", media_type(r.headers));
      a->seen.insert(a->cur);
      return step(a);
    }
    write(a, r.status, "", media_type(r.headers));
  }

  void fail(std::shared_ptr<Address> a, const std::string& err) {
    a->first = a->first.value_or(0);
    write(a, 0, err, "");
  }

  void write(std::shared_ptr<Address> a, int final_status, const std::string& err,
             const std::string& ct) {
    long long ms = std::llrint((client_->now() - a->t0) * 1000);
    st_.db.execute(
        // clang-format off
        "INSERT OR REPLACE INTO external(url,status,final_url,final_status,hops,error,content_type,ms) VALUES(?,?,?,?,?,?,?,?)",
        // clang-format on
        {a->u, a->first.value_or(0), a->cur, final_status, a->n, err, ct, ms});
    ++done_;
    const auto now = std::chrono::steady_clock::now();
    if (done_ % 10 == 0 || done_ == total_ || now - told_at_ >= kCountEvery) {
      emit("@EXT\t" + std::to_string(done_) + "\t" + std::to_string(total_));
      told_at_ = now;
    }
    release();
  }

  Store& st_;
  ExternalOptions o_;
  std::function<bool()> stop_;
  long long total_, done_;
  bool site_inward_;
  std::unique_ptr<http::AsyncClient> client_;
  std::vector<std::string> urls_;
  std::size_t next_ = 0;
  int active_ = 0;
  std::map<std::string, double> last_;
  std::chrono::steady_clock::time_point told_at_ = std::chrono::steady_clock::now();
};

bool site_is_inward(const std::string& root_host, const Resolver& resolve) {
  std::string h = bare_host(root_host);
  if (h.empty()) return false;
  try {
    std::vector<std::string> addrs = numeric(h) ? std::vector<std::string>{h} : resolve(h);
    return std::any_of(addrs.begin(), addrs.end(), inward_address);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::vector<std::string> system_resolve(const std::string& host) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc != 0) {
    throw http::RequestError("ConnectError", std::string(gai_strerror(rc)) + ": " + host);
  }
  std::vector<std::string> out;
  for (addrinfo* a = found; a; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {0};
    const void* where =
        a->ai_family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr)
            : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr);
    if (inet_ntop(a->ai_family, where, text, sizeof text) &&
        std::find(out.begin(), out.end(), text) == out.end())
      out.push_back(text);
  }
  freeaddrinfo(found);
  return out;
}

std::vector<std::string> table_resolve(const std::string& host) {
  static const std::map<std::string, std::vector<std::string>> table = [] {
    std::map<std::string, std::vector<std::string>> t;
    const char* text = std::getenv("ZELTO_EXTERNAL_RESOLVE");
    for (const std::string& entry : split_whitespace(text ? text : "")) {
      const auto colon = entry.find(':');
      if (colon == std::string::npos || colon == 0) continue;
      std::vector<std::string>& addrs = t[ascii_lower(entry.substr(0, colon))];
      std::string rest = entry.substr(colon + 1);
      for (std::size_t at = 0; at <= rest.size();) {
        const auto comma = std::min(rest.find(',', at), rest.size());
        const std::string a = rest.substr(at, comma - at);
        if (!a.empty() && a != "none") addrs.push_back(a);
        at = comma + 1;
      }
    }
    return t;
  }();
  const auto it = table.find(ascii_lower(host));
  if (it == table.end()) return system_resolve(host);
  if (it->second.empty())
    throw http::RequestError("ConnectError", "Name or service not known: " + host);
  return it->second;
}

bool inward_address(const std::string& address) {
  in_addr a4;
  if (inet_pton(AF_INET, address.c_str(), &a4) == 1) {
    std::uint32_t v = ntohl(a4.s_addr);
    auto in = [&](std::uint32_t net, int bits) {
      return (v >> (32 - bits)) == (net >> (32 - bits));
    };
    return in(0x7F000000, 8) || in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) ||
           in(0xA9FE0000, 16) || in(0x00000000, 8);
  }
  in6_addr a6;
  if (inet_pton(AF_INET6, address.c_str(), &a6) != 1) return false;
  const unsigned char* b = a6.s6_addr;
  if (IN6_IS_ADDR_LOOPBACK(&a6) || IN6_IS_ADDR_UNSPECIFIED(&a6)) return true;
  if ((b[0] & 0xFE) == 0xFC) return true;                  // fc00::/7, unique local
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return true;  // fe80::/10, link local
  if (IN6_IS_ADDR_V4MAPPED(&a6)) {
    char t[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, b + 12, t, sizeof t);
    return inward_address(t);
  }
  return false;
}

void check_external(Store& st, const std::string& root_host, std::function<bool()> stop,
                    const ExternalOptions& o) {
  std::set<std::string> linked;
  st.db.each("SELECT DISTINCT dst FROM links", {}, [&](const sql::Row& r) {
    std::string d = r[0].is_null() ? "" : r[0].as_text();
    if ((d.starts_with("http://") || d.starts_with("https://")) && !same_site(d, root_host))
      linked.insert(d);
    return true;
  });
  std::vector<std::string> rows;
  st.db.each("SELECT url FROM external", {}, [&](const sql::Row& r) {
    rows.push_back(r[0].as_text());
    return true;
  });
  for (const auto& u : rows)
    if (!linked.count(u)) st.db.execute("DELETE FROM external WHERE url=?", {u});
  std::set<std::string> checked;
  st.db.each("SELECT url FROM external", {}, [&](const sql::Row& r) {
    checked.insert(r[0].as_text());
    return true;
  });
  const long long total = static_cast<long long>(linked.size());
  std::vector<std::string> urls;
  for (const auto& u : linked)
    if (!checked.count(u)) urls.push_back(u);
  std::string line =
      "  checking the " + format_thousands(total) + " addresses this site links to on other sites";
  if (!checked.empty())
    line += " (" + format_thousands(static_cast<long long>(checked.size())) + " checked before)";
  emit(line);
  emit("@EXT\t" + std::to_string(checked.size()) + "\t" + std::to_string(total));
  auto run =
      std::make_shared<Run>(st, o, std::move(stop), total, static_cast<long long>(checked.size()),
                            site_is_inward(root_host, o.resolve));
  run->go(std::move(urls));
  st.db.commit();
  if (run->done() < total) {
    emit("  external links: stopped after " + format_thousands(run->done()) + " of " +
         format_thousands(total) + " addresses; Resume checks the rest");
    emit("@EXT\t" + std::to_string(run->done()) + "\t" + std::to_string(total));
  } else {
    emit("  external links: " + format_thousands(total) + " addresses checked");
  }
}

}  // namespace zelto::crawl
