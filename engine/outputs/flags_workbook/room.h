// Whether the All flags workbook of a crawl fits in the memory this
// computer has free (the memory limits of the control groups the engine
// runs in counted), before it is written: a workbook the system would end
// for want of memory is refused in words rather than killed with nothing
// said.
#pragma once

#include <filesystem>
#include <string>

namespace zelto::xlsx {

// The sentence refusing the workbook `name` ("All flags", "HTML Pages") of
// `run`, or empty when it fits or the free memory is not known.
std::string room_refusal(const std::filesystem::path& run, const std::string& name = "All flags");

}  // namespace zelto::xlsx
