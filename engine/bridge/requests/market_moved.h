// Which competitor sites have moved to another host, as this computer's
// own crawls of them tell: a site has moved when the start address of its
// newest stored crawl answered with a redirect, hop after hop, to a page
// of another host.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/json.h"

namespace zelto::bridge {

// {host: the host it moved to} for the hosts given that moved; a host
// with no stored crawl, or whose start address stays on it, is left out.
Json moved_hosts(const std::filesystem::path& runs, const std::vector<std::string>& hosts);

}  // namespace zelto::bridge
