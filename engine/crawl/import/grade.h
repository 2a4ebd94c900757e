// Grading an import against the live site: the sitemaps of today, a live
// sample of imported and sitemap-only pages, the links of the sampled pages,
// and the verdicts written to grade.json, ledger.json and the settings.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/json.h"

namespace zelto::import {

// The most addresses of each sample, and the fastest pace the live sample
// asks of a site (the crawl's default rate).
inline constexpr std::size_t kSampleSize = 25;
inline constexpr double kMaxSampleRps = 3.0;
// The most of one page's body that is read.
inline constexpr std::size_t kMaxSampleBody = 5u << 20;

// Up to n items spread evenly from the first.
std::vector<std::string> pick(const std::vector<std::string>& items, std::size_t n);

// The live record of each address, requested one after another at `rps`
// (at most kMaxSampleRps), redirects not followed.
Json fetch_sample(const std::vector<std::string>& urls, double rps);

// Grades the import in `out` and returns the grade record.
Json grade(const std::filesystem::path& out, const std::optional<std::string>& site, double rps);

// "12,345".
std::string grouped(long long n);

}  // namespace zelto::import
