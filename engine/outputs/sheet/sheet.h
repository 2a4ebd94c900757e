// The audit workbook of one crawl run, laid out for Google Sheets: nine
// tabs (Overview, Action Plan, Issues, URLs, Flags, Page Groups, Redirects
// & Errors, Rendering & AI, About) saved as "SEO Audit - <host> -
// <YYYY-MM-DD>.xlsx" into the given folder or the "_exports" folder beside
// the run folders, and its upload to a signed-in Google account's Drive as
// a Google Sheet, with the links between tabs rewritten so that they work
// in the converted sheet.
//
// The long tabs are capped so that the converted sheet stays inside the 10
// million cells a Google Sheet holds: ZELTO_SHEET_URLS rows of URLs and of
// redirects and errors (100,000), ZELTO_SHEET_FLAGS flag rows (100,000),
// and the flags further cut to what is left of ZELTO_SHEET_CELLS
// (2,000,000) after the tabs before them.
//
// Crawled text never becomes a formula: every text is a string cell. The
// only formulas the upload writes are the fixed HYPERLINK ones, with every
// double quote of a label doubled.
//
// The command line is `bridge -m zelto_sheet RUN [--out DIR]
// [--to gdrive:EMAIL] [--version V]`; it prints one JSON line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/errors.h"
#include "core/http.h"
#include "core/json.h"

namespace zelto::sheet {

// The caps, read from the environment. A set value that is not a whole
// number throws zelto::Error with a sentence naming the variable.
struct Caps {
  std::int64_t budget = 2000000, url_cap = 100000, flag_cap = 100000;
};
Caps caps();

// Builds the workbook of the run folder `run` into `out` (none or "": the
// "_exports" folder beside the run folder); `version` follows the product
// name in the Overview and the About tab. Gives the build result: "path",
// "name", "host", "crawled", "tickets", "urls", "urls_all", "flags",
// "flags_all", "cells", "sheets".
Json build(const std::string& run, const std::optional<std::string>& out = std::nullopt,
           const std::string& version = "");
Json build(const std::string& run, const std::optional<std::string>& out,
           const std::string& version, const Caps& caps);

// ---- Upload ------------------------------------------------------------

// A request body: none, JSON, or bytes sent as they are.
struct Body {
  std::optional<Json> json;
  std::optional<std::string> bytes;
};
// An answer: its body read as JSON ({} when empty) and its headers.
struct Reply {
  Json data = Json::object();
  http::Headers headers;
};
// The request function: method, full address, body, extra headers.
using Http = std::function<Reply(const std::string& method, const std::string& url,
                                 const Body& body, const http::Headers& extra)>;

// A refusal of the Sheets API other than 401, which the upload survives.
class LookupError : public Error {
 public:
  using Error::Error;
};

// How the request function waits between attempts (seconds).
using Pause = std::function<void(double)>;

// The request function of one account: its token as Bearer, three attempts
// with 2 s and 6 s between them on 429, 5xx and Drive's rate reasons, 900 s
// a wait; refusals as the user's sentences.
Http drive_http(const std::string& token, const std::string& email, Pause pause = nullptr);

// Uploads the saved workbook of build result r to the Drive of `email`,
// into "Zelto exports", under a title no file there has; rewrites its links
// between tabs; gives the upload result. With `http` given, every request
// goes through it and no sign-in or token is asked for.
Json send(const Json& r, const std::string& email, Http http = nullptr);

// The formula that points a converted cell at another tab's cell.
std::string hyperlink_formula(std::int64_t gid, const std::string& cell, const std::string& label);

}  // namespace zelto::sheet
