/*
 * Serves a web view's pages from inside the process. register_scheme gives WebKit the callback
 * `answer` with a heap copy of the stream function, and a request then takes one of two paths. A
 * path under the engine prefix goes to answer_engine, which turns the query into JSON, starts the
 * command and passes a stream to finish_lines; other paths get an inflated asset. Bodies are GLib
 * streams that own their bytes or descriptor, so they can outlive the callback.
 */
#include "window/scheme.h"

#include <gio/gunixinputstream.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "window/assets.h"

namespace zelto::app {
namespace {

constexpr std::string_view kEnginePath = "/engine/";
constexpr const char* kLinesType = "application/x-ndjson";

// The query parameters of the request's address as text members.
nlohmann::json query_args(WebKitURISchemeRequest* request) {
  nlohmann::json args = nlohmann::json::object();
  // The query stays percent-encoded here and is decoded only after the split at "&", so
  // `q=a%26b+c` gives {"q": "a&b c"}. A failed parse or an address without a query gives an empty
  // object.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  const char* query = uri ? g_uri_get_query(uri) : nullptr;
  if (query) {
    GHashTable* params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_WWW_FORM, nullptr);
    if (params) {
      GHashTableIter it;
      gpointer key, value;
      g_hash_table_iter_init(&it, params);
      while (g_hash_table_iter_next(&it, &key, &value))
        args[static_cast<const char*>(key)] = static_cast<const char*>(value);
      g_hash_table_unref(params);
    }
  }
  // Released last, because `query` points into it.
  if (uri) g_uri_unref(uri);
  return args;
}

// Finishes the request with `stream` as a body of lines of unknown length.
void finish_lines(WebKitURISchemeRequest* request, GInputStream* stream) {
  // A length of -1 means the size is not known in advance: the body ends when the stream does.
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, -1);
  webkit_uri_scheme_response_set_content_type(response, kLinesType);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", kLinesType);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "zelto://app");
  // The response takes over the header map, so only the response is released below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// An engine answer read as it comes: the relay's pipe, or one error line
// when the command could not start (a failed load would reach the page
// without its reason).
void answer_engine(WebKitURISchemeRequest* request, const StreamFn& stream,
                   const std::string& command) {
  shell::Streamed started =
      stream(webkit_uri_scheme_request_get_web_view(request), command, query_args(request));
  GInputStream* body = nullptr;
  if (started.fd >= 0) {
    // TRUE makes the stream own the descriptor, which is closed with it and not here.
    body = g_unix_input_stream_new(started.fd, TRUE);
  } else {
    // dump() escapes line breaks in the message, so the error stays one line. GBytes points into
    // this heap string without a copy, and the callback deletes it when the last reference goes.
    auto* line = new std::string(nlohmann::json({{"error", started.error}}).dump() + "\n");
    GBytes* bytes = g_bytes_new_with_free_func(
        line->data(), line->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, line);
    body = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
  }
  finish_lines(request, body);
  g_object_unref(body);
}

void answer(WebKitURISchemeRequest* request, gpointer handler) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  // The prefix ends in a slash: "/engine/scan" runs the command "scan", while "/engine" alone is
  // looked up as an asset.
  if (path && std::string_view(path).starts_with(kEnginePath)) {
    answer_engine(request, *static_cast<StreamFn*>(handler), path + kEnginePath.size());
    return;
  }
  bool found = false;
  const Asset* asset = nullptr;
  std::string* bytes = nullptr;
  // A throw leaves `bytes` null, so the catch has nothing to free and ends the request with the
  // exception's text.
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

void register_scheme(WebKitWebContext* context, StreamFn stream) {
  // The stream function is deleted by the callback given here, not by this function, so the
  // pointer that `answer` gets as `handler` outlives this call.
  webkit_web_context_register_uri_scheme(context, "zelto", answer, new StreamFn(std::move(stream)),
                                         [](gpointer p) { delete static_cast<StreamFn*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // The secure mark keeps the scheme from counting as insecure content. The CORS mark lets
  // cross-origin requests reach it, and the Access-Control-Allow-Origin header then says which
  // origin may read the answer.
  webkit_security_manager_register_uri_scheme_as_secure(security, "zelto");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "zelto");
}

}  // namespace zelto::app
