// One zstd frame that records its content size, decompressed whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelto::checks {

// True when stored begins with the zstd frame magic number.
bool is_zstd_frame(std::string_view stored);

// The frame's content; nullopt when the frame is damaged, does not record
// its size or would exceed cap bytes.
std::optional<std::string> unzstd(std::string_view frame, unsigned long long cap);

}  // namespace zelto::checks
