// The "zelto" scheme: every request of a page is answered from the asset
// table with its content type and the Content Security Policy; "/" and
// unknown paths are answered with index.html. "/engine/<command>?<args>"
// is an engine answer the page reads as it comes (the shell's streamed
// commands), through `stream`.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/stream.h"

namespace zelto::app {

// Starts the answer of `command` with its arguments (each query parameter
// as text) for the page of `web`.
using StreamFn = std::function<shell::Streamed(WebKitWebView* web, const std::string& command,
                                               const nlohmann::json& args)>;

void register_scheme(WebKitWebContext* context, StreamFn stream);

}  // namespace zelto::app
