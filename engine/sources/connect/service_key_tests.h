// The key tests and webhook keeping of Connections beyond the model and
// Google keys: each test makes one request to its service and answers
// {"ok", "said"} (with "level" "warn" where a connected key cannot see the
// site), or throws Refusal with the service's own reason.
#pragma once

#include <string>

#include "connect.h"

namespace zelto::connect {

Json ahrefs_test(const std::string& key, const std::string& host);
Json semrush_test(const std::string& key, const std::string& host);
Json majestic_test(const std::string& key, const std::string& host);
Json moz_test(const std::string& key, const std::string& host);
Json lumar_test(const std::string& key, const std::string& host);
Json dataforseo_test(const std::string& key, const std::string& host);
Json cloudflare_test(const std::string& key, const std::string& host);

// A Slack or Teams webhook address kept once its webhook took the
// connection message; the saved one tested with a test message.
Json webhook_set(const Service& s, const std::string& value);
Json webhook_test(const Service& s, const std::string& saved);

}  // namespace zelto::connect
