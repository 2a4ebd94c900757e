// The pieces of one HTTP transfer that the blocking client and the
// asynchronous one share, so both apply the same rules: how an easy handle
// is set up for a hop, how its answer or failure is read back, the body
// cap, which headers survive a redirect, and which cookies are kept.
// Internal to the HTTP clients.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/http.h"
#include "core/http_head.h"

namespace zelto::http::detail {

void init_curl_once();

struct Transfer;

// The body bytes the open transfers of one client hold together
// (AsyncClient::bound_bodies), and the transfer that may read on past
// the bound while the others wait.
struct BodyRoom {
  std::size_t most = 0;  // 0: no bound
  std::size_t held = 0;
  const Transfer* lead = nullptr;
};

// The state of one hop on one easy handle; it must outlive the transfer.
struct Transfer {
  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer();

  Response response;
  // The client's shared room for bodies (null: none), and whether this
  // transfer waits, paused, for room in it.
  BodyRoom* room = nullptr;
  bool paused = false;
  std::size_t max_body = 0;
  bool truncate = false;
  bool too_large = false;
  char error[CURL_ERROR_SIZE] = {0};
  curl_slist* list = nullptr;
  curl_slist* resolve = nullptr;
  // The answer's head as it comes: the bytes of its header lines, the
  // status line's code, whether its blank line came, and the header that
  // took it past MAX_HEAD (its name and line length).
  std::size_t head_bytes = 0;
  int head_status = 0;
  bool head_done = false;
  bool head_too_large = false;
  std::string long_header;
  std::size_t long_header_bytes = 0;
  // Waits (Request::idle_timeout): when data last moved, and how much.
  std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();
  curl_off_t moved = 0;
};

// Gives back to its room what a transfer's body held (at its end, or when
// it is abandoned), and the lead with it.
void leave_room(Transfer& t);

// Runs the prepared handle to its end on a private multi handle, polling
// often enough that a stop flag ends it at once and a wait longer than the
// request's idle_timeout ends it as a time-out. Gives CURLE_ABORTED_BY_CALLBACK
// for a stop, CURLE_OPERATION_TIMEDOUT for a long wait.
CURLcode perform_watched(CURL* c, const Request& request, Transfer& t);

// Sets the easy handle up for one hop of request to url with headers.
void prepare(CURL* c, const ClientOptions& options, const Request& request, const std::string& url,
             const Headers& headers, Transfer& t);

// The answer of a finished hop, or the RequestError it ended with.
Response finish(CURL* c, CURLcode code, Transfer& t, const Request& request,
                const std::string& url);

// After an answer to `url`: the address of the next hop when the answer is a
// redirect the request follows, else nullopt. On a hop to another host it
// removes the secret headers from `hop`; on a 303 (or 301/302 after a POST)
// it turns `hop` into a GET. Moves the answer into history. Throws
// TooManyRedirects when history already holds max_redirects answers.
std::optional<std::string> next_hop(const Request& request, Request& hop, const std::string& url,
                                    Response& answer, std::vector<Response>& history,
                                    int max_redirects);

// The HeadTooLarge of a hop whose head libcurl could not read, or whose
// header lines passed MAX_HEAD; nullopt for any other failure.
std::optional<HeadTooLarge> head_fault(CURLcode code, const Transfer& t, const std::string& url);

// The BadAnswer of a hop that was asked (its request sent) and got bytes
// that are no answer the client reads, with no status line read; nullopt
// for any other failure.
std::optional<BadAnswer> answer_fault(CURLcode code, const Transfer& t, const std::string& url,
                                      bool asked);

// The NotSent of a hop libcurl could not build ("Out of memory" before a
// byte of it was sent); nullopt for any other failure.
std::optional<NotSent> unbuilt(CURLcode code, const Transfer& t, const std::string& url,
                               bool asked);

// "12,345 bytes"; an address cut to the head a sentence shows, with "…".
std::string bytes_text(std::size_t n);
std::string shown_address(const std::string& url);

// The CutAnswer of a hop whose status line came before the connection
// closed or the request's time ran out; nullopt for any other failure.
std::optional<CutAnswer> cut_fault(CURL* c, CURLcode code, const Transfer& t,
                                   const Request& request, const std::string& url);

// After an answer that set cookies: drops every kept cookie whose domain
// the policy does not accept, and the oldest past the jar's bounds (50 of
// one domain, 3,000 in all, as RFC 6265 section 6.1 sizes a browser's), so
// a site that sets a new cookie on every page costs each answer a bounded
// jar, not one that grows with the crawl.
void keep_accepted_cookies(CURL* c, const CookiePolicy& policy, bool answer_set_cookies);

// The headers a client sends for a request: the request's, plus its
// default User-Agent when the request names none.
Request with_defaults(const Request& request, const ClientOptions& options);

}  // namespace zelto::http::detail
