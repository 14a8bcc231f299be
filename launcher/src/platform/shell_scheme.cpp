/*
 * Serves the page's files from the shell's own URI scheme. register_page_scheme gives serve a
 * pointer to the settings, so those settings must outlive the context. Each request is looked up
 * through page_files. A found file is sent with its MIME type, status 200 and the configured
 * Content-Security-Policy header, and any other request fails as not found.
 */
#include "platform/shell_scheme.hpp"

#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

namespace tidewell::shell {
namespace {

std::optional<PageFile> find_page_file(const ShellSettings& settings, WebKitURISchemeRequest* request) {
  const std::string origin_prefix = std::string(page_origin) + "/";
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // A request whose full URI is not under the page origin is refused, even if its path names a
  // page file.
  if (uri == nullptr || std::strncmp(uri, origin_prefix.c_str(), origin_prefix.size()) != 0) return std::nullopt;
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (path == nullptr) return std::nullopt;
  return settings.page_files(path);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& settings = *static_cast<const ShellSettings*>(data);
  auto file = find_page_file(settings, request);
  if (!file) {
    GError* error =
        g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no page file %s", webkit_uri_scheme_request_get_path(request));
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }

  // The length is taken before the move below empties file->bytes.
  const auto length = static_cast<gint64>(file->bytes.size());
  // The bytes move to the heap so the GBytes can borrow them without a copy; its free function
  // deletes the string once the last reference is dropped.
  auto* held = new std::string(std::move(file->bytes));
  GBytes* bytes = g_bytes_new_with_free_func(
      held->data(), held->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, held);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);

  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, file->mime_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", settings.content_security_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const ShellSettings& settings) {
  webkit_web_context_register_uri_scheme(context, page_scheme, serve, const_cast<ShellSettings*>(&settings), nullptr);
}

}  // namespace tidewell::shell
