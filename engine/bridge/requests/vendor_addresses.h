// Every address of Zelto's own web services, in one table: those the engine
// host reaches (the update check, the video list, the glossary counter) and
// those the window only opens in the browser (help, check library, videos
// page, downloads, change log page, support mail, the analyst service's
// mail), which the update-check answer hands the window as its links. Every
// one is empty by default, and an empty address is never contacted: the
// update check then answers that no newer version is known, the video list
// is empty, and the window hides what has no address. Each is set by the environment variable
// ZELTO_VENDOR_<NAME> (a build for distribution, a stand-in server on
// 127.0.0.1 for tests).
#pragma once

#include <string>
#include <string_view>

namespace zelto::bridge {

struct VendorAddress {
  std::string_view name, what;
};

inline constexpr VendorAddress VENDOR_ADDRESSES[] = {
    {"UPDATE", "the latest version record: {version, url, notes}"},
    {"VIDEOS", "the video list: {videos, coming}"},
    {"GLOSSARY", "the glossary counter"},
    {"HELP", "the help pages"},
    {"LIBRARY", "the check library"},
    {"VIDEOS_PAGE", "the videos page"},
    {"DOWNLOADS", "the download page"},
    {"CHANGELOG", "the change log page"},
    {"SUPPORT", "the support mail address"},
    {"ANALYST", "the analyst service's mail address"},
};

// The address of a row of VENDOR_ADDRESSES, or "" when unset. Throws
// zelto::Error for a name the table does not hold.
std::string vendor_address(std::string_view name);

}  // namespace zelto::bridge
