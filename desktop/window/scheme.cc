#include "window/scheme.h"

#include <cstdio>
#include <string>

#include "window/assets.h"

namespace zelto::app {
namespace {

void answer(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  bool found = false;
  const Asset* asset = nullptr;
  std::string* bytes = nullptr;
  try {
    asset = &find_asset(path ? path : "/", &found);
    bytes = new std::string(inflate(*asset));
  } catch (const std::exception& e) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, e.what());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  if (!found)
    std::fprintf(stderr, "asset %s not found; answering with index.html\n", path ? path : "");
  auto size = static_cast<gint64>(bytes->size());
  GBytes* data = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  g_bytes_unref(data);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_content_type(response, asset->type);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", security_policy(*asset).c_str());
  // The content type goes in the header map too: with "nosniff" a script
  // whose headers lack it is refused.
  soup_message_headers_append(headers, "Content-Type", asset->type);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "zelto://app");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

void register_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, "zelto", answer, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "zelto");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "zelto");
}

}  // namespace zelto::app
