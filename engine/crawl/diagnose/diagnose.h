// The crawl diagnosis: reads one crawl's run folder (never writing to it) and
// says why the crawl read few pages. Each problem comes with its sentence, the
// numbers behind it, the settings to change and where in the window to change
// them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"

namespace zelto::diagnose {

// The statuses of a server that asks for fewer requests, in this order.
inline constexpr int SLOW[] = {429, 503};

// Bodies longer than this are judged on their first kMaxJsBodyBytes bytes.
inline constexpr std::size_t kMaxJsBodyBytes = 4u << 20;

// The answer record for the run folder `run`; at most `sample` stored HTML
// pages are read for the JavaScript-only test. Throws the error of the first
// read that fails (missing database or table, bad ledger, bad setting).
Json diagnose(const std::string& run, std::int64_t sample = 200);

// The longest unbroken run of slow statuses and its first position (the
// number of answers before it); (0, 0) without a slow status.
std::pair<std::int64_t, std::int64_t> runs(const std::vector<std::int64_t>& statuses);

// Whether a page has its text only after scripts run: under 80 words outside
// tags, scripts, styles, noscript and template elements, and 3 or more
// script tags.
bool js_only(std::string_view html);

// The number of words: maximal runs of two or more letters of any script
// (digits and the underscore end a run).
std::size_t count_words(std::u32string_view text);

// The mutually exclusive steps of js_only, exposed for tests: the text with
// script, style, noscript and template elements and then every tag replaced
// by a space.
std::string strip_elements(std::string_view html);
std::string strip_tags(std::string_view html);

}  // namespace zelto::diagnose
