// The check switches of a crawl's property, carried into the crawl before
// its checks run: every crawl of the property (whoever starts it) and every
// recheck of a crawl runs its checks with what the user chose then.
#pragma once

#include <filesystem>

#include "../frame/job_frame.h"

namespace zelto::bridge {

// Writes the switches the crawl settings give the property of the crawl in
// `run` now as its settings row "check_switches", which the audit reads. A
// settings file or a database that cannot be read or written is named in an
// @NOTE line, and the checks run with the switches the crawl kept before.
void keep_check_switches(Job& job, const std::filesystem::path& run);

}  // namespace zelto::bridge
