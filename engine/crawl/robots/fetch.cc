// Reading robots.txt over HTTP. Every outcome becomes one result:
//   2xx                      the file is parsed and obeyed;
//   other 1xx/3xx/4xx        no file: everything allowed;
//   lasting 429 or 5xx       everything disallowed (RFC 9309 2.3.1.4);
//   no answer at all         everything disallowed;
//   an answer cut short or too slow after its status line: everything
//                            disallowed, the text saying what came;
//   more than MAX_HOPS redirects: no file.
// A file is read up to LONG_FILE_READ bytes and no further (a longer one
// costs no more than that), and a cut one is parsed up to the last line
// break in what was read; the result says it was cut.
// Passing failures are retried with short waits; a server's Retry-After can
// lengthen a wait up to MAX_RETRY_AFTER seconds but never shorten it.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>

#include "core/endpoints.h"
#include "core/http_head.h"
#include "core/numbers.h"
#include "core/text.h"
#include "fetch_cut.h"
#include "robots.h"

namespace zelto::robots {

namespace {

double table_wait(const std::vector<double>& waits, int i) {
  return waits[std::min<std::size_t>(static_cast<std::size_t>(i), waits.size() - 1)];
}

// Python's float() of a header value; nullopt when it does not read as one.
std::optional<double> read_seconds(const std::string& value) {
  std::string v = strip(value);
  if (v.empty() || v.find_first_of("xX") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  double d = std::strtod(v.c_str(), &end);
  if (end != v.c_str() + v.size()) return std::nullopt;
  return d;
}

double wait_after(const http::Response& answer, double table) {
  auto header = answer.headers.get("retry-after");
  if (!header) return table;
  auto seconds = read_seconds(*header);
  if (!seconds || std::isnan(*seconds)) return table;
  return std::max(table, std::min(*seconds, MAX_RETRY_AFTER));
}

// An answer cut short or too slow says what came; nothing at all says so.
Fetched failure(const std::string& kind, const std::string& message, int i, bool answered) {
  std::string text = std::string(UNAVAILABLE) + kind + ": " + cut_code_points(message, 160) +
                     (answered ? " (answered but never read whole in " : " (no response after ") +
                     tries_text(i + 1) + "; unreachable: everything disallowed, RFC 9309 2.3.1.4)";
  return {"failed: " + kind, text, Robots("", true)};
}

bool is_plain_header(const std::string& name) {
  static const char* const kPlain[] = {"user-agent", "accept", "accept-language",
                                       "accept-encoding"};
  std::string n = ascii_lower(name);
  for (const char* p : kPlain)
    if (n == p) return true;
  return false;
}

// The head of a file cut at the body cap: whole lines only, so no rule is
// read cut short.
std::string head_of_long_file(const std::string& body) {
  std::string_view head = std::string_view(body).substr(0, LONG_FILE_READ);
  auto end = head.find_last_of("\r\n");
  return std::string(head.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// The length a plain answer announced, or 0.
std::uint64_t announced_size(const http::Response& answer) {
  if (answer.headers.has("Content-Encoding")) return 0;
  auto length = answer.headers.get("Content-Length");
  if (!length) return 0;
  const std::string v = strip(*length);
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  return ec == std::errc() && end == v.data() + v.size() ? n : 0;
}

void real_sleep(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace

std::string reason_for(int code, int n) {
  if (code == 429) {
    return "answered 429 after " + tries_text(n) +
           " (unreachable: everything disallowed; Google counts 429 as a server error)";
  }
  return "answered " + std::to_string(code) + " after " + tries_text(n) +
         " (unreachable: everything disallowed, RFC 9309 2.3.1.4)";
}

Fetched fetch(const std::string& url, const std::string& ua, const FetchOptions& options) {
  Cut cut;
  return fetch(url, ua, options, cut);
}

Fetched fetch(const std::string& url, const std::string& ua, const FetchOptions& options,
              Cut& cut) {
  cut = Cut{};
  std::unique_ptr<http::CurlClient> own;
  http::Client* client = options.client;
  if (!client) {
    http::ClientOptions co;
    co.timeout = options.timeout;
    co.max_redirects = MAX_HOPS;
    // Verified against the CA bundle ZELTO_CA_FILE names, as the crawl's
    // other requests to the site are.
    co.ca_file = zelto::ca_file();
    own = std::make_unique<http::CurlClient>(co);
    client = own.get();
  }
  auto sleep = options.sleep ? options.sleep : real_sleep;
  http::Request request;
  request.url = url;
  request.max_redirects = MAX_HOPS;
  request.timeout = options.timeout;
  request.max_body = std::min(options.max_body, LONG_FILE_READ);
  request.truncate_body = true;
  if (!options.headers.empty()) {
    request.headers = options.headers;
    // Any header a caller adds (an allow-list token, credentials) stays with
    // the site: a redirect to another host gets only the plain ones.
    for (const auto& [name, value] : options.headers.items())
      if (!is_plain_header(name)) request.secret_headers.push_back(name);
  } else {
    request.headers.add("User-Agent", ua);
  }

  for (int i = 0; i < options.tries; ++i) {
    const bool last = i == options.tries - 1;
    http::Response answer;
    try {
      answer = client->send(request);
    } catch (const http::TooManyRedirects&) {
      return {"too many redirects", "", Robots()};
    } catch (const http::HeadTooLarge& e) {
      // The server answered with a status but a head past what is read:
      // that status decides, with no file text.
      answer.status = e.status;
      answer.url = url;
    } catch (const http::RequestError& e) {
      std::string message = e.what();
      if (last || message.find("CERTIFICATE_VERIFY_FAILED") != std::string::npos ||
          (options.stop && options.stop())) {
        return failure(e.kind(), message, i, http::site_answered(e));
      }
      sleep(table_wait(options.waits, i));
      continue;
    } catch (const std::system_error& e) {
      if (last || (options.stop && options.stop())) return failure("OSError", e.what(), i, false);
      sleep(table_wait(options.waits, i));
      continue;
    }
    if (answer.history.size() > static_cast<std::size_t>(MAX_HOPS))
      return {"too many redirects", "", Robots()};
    const int s = answer.status;
    if (s >= 200 && s < 300) {
      std::string text = strip_bom(answer.truncated ? head_of_long_file(answer.body) : answer.body);
      Robots rules(text);
      rules.final_url = answer.url;
      cut.cut = answer.truncated;
      cut.size = cut.cut ? announced_size(answer) : 0;
      return {std::to_string(s), text, std::move(rules)};
    }
    if (s == 429 || s >= 500) {
      if (last || (options.stop && options.stop())) {
        return {std::to_string(s), std::string(UNAVAILABLE) + reason_for(s, i + 1),
                Robots("", true)};
      }
      sleep(wait_after(answer, table_wait(options.waits, i)));
      continue;
    }
    return {std::to_string(s), "", Robots()};
  }
  return {"", "", Robots()};
}

}  // namespace zelto::robots
