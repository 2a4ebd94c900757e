// Which pages a crawl's findings speak of. Each audit keeps, in the crawl's
// settings, when it began and how many URLs the crawl had fetched or failed
// then (the fetch is over while the checks run, so those are the pages it
// runs on): as it begins (AUDIT_BEGAN, written at once) and again in the
// transaction its findings are written in (AUDIT_ENDED). A crawl stopped,
// audited and resumed holds the first audit's findings until a later audit
// ends; if that audit is killed, its findings cover only the pages the crawl
// had fetched before the resume, and AUDIT_BEGAN is newer than AUDIT_ENDED.
//
// A crawl audited before the marks were kept has neither: `kept` is false
// and its findings are taken to speak of every page it holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/sqlite.h"

namespace zelto::library {

inline constexpr std::string_view AUDIT_BEGAN = "audit_began";
inline constexpr std::string_view AUDIT_ENDED = "audit_ended";

// One audit's mark: when it began, and the URLs fetched or failed then.
struct AuditMark {
  double at = 0;
  long long urls = 0;
};

// What a crawl's stored findings cover.
struct AuditCover {
  bool kept = false;        // its audits kept their marks
  bool ended = false;       // an audit ran to its end: `read` is its mark
  AuditMark read;           // the ended audit's mark
  bool unfinished = false;  // an audit began after it (or with none ended) and did not end
  long long urls = 0;       // the URLs the crawl has fetched or failed now
  // The findings are an earlier audit's, over fewer URLs than the crawl
  // holds now (or no audit ended): some pages no audit read.
  bool earlier() const { return kept && (!ended || read.urls < urls); }
};

// Reads the marks of the crawl in `db` (a crawl database with its settings
// and urls tables).
AuditCover audit_cover(sql::Db& db);

// Keeps that an audit begins now on the crawl in `db`, committed at once, so
// a kill during the checks leaves it; gives the mark.
AuditMark mark_audit_began(sql::Db& db);
// Keeps `began` as the mark of the audit whose findings the crawl holds, in
// the transaction those findings are written in.
void mark_audit_ended(sql::Db& db, const AuditMark& began);

// Whether the audit of `cover` ran on `url`: the crawl fetched it before
// that audit began. Every URL on a crawl whose findings cover all it holds;
// a URL the crawl has no answer of (a failed fetch) only then.
bool audit_ran_on(sql::Db& db, const AuditCover& cover, const std::string& url);

}  // namespace zelto::library
