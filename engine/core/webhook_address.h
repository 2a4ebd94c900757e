// The shape of a chat service's incoming-webhook address: what the chat
// channels keep and what a carried credential may be.
//
//   webhook_ok("slack", "https://hooks.slack.com/services/T0/B0/x")  // true
//
// Slack addresses are https on the SLACK_HOOKS endpoint's host under
// services/, triggers/ or workflows/; Microsoft Teams addresses are https
// on a host below one of the Teams endpoints' domains. With
// ZELTO_CHAT_ALLOW_LOCAL set, any http://127.0.0.1:<port> address passes
// for both (stand-in servers in tests).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelto {

// True when `url` has the shape of an incoming webhook of `service`
// ("slack" or "teams"; false for any other service).
bool webhook_ok(std::string_view service, const std::optional<std::string>& url);

}  // namespace zelto
