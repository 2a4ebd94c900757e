// Which text encoding a fetched page is in: byte order marks, then the
// Content-Type header's charset, then a meta tag near the top, then a
// UTF-8 trial, and windows-1252 when all of that fails.
//
// Labels are the web's labels only, as browsers map them
// (core/encoding_labels.h), so "latin1", "ascii" and "iso-8859-1" all
// become windows-1252 ("cp1252") and "gb2312" becomes "gb18030"; a label
// browsers do not know, such as "utf-7", names no encoding and the next
// source is asked.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelto::crawl {

// The codec name of label after trimming and lower-casing, or nullopt when
// it is empty or the label table does not hold it.
std::optional<std::string> charset_codec(std::optional<std::string_view> label);

// The codec name to decode body with. body is the response body as received;
// content_type the raw Content-Type header value, parameters included.
// Never empty; never throws for any input. Reads at most the first 64 KiB.
std::string html_encoding(std::string_view body, std::string_view content_type = {});

}  // namespace zelto::crawl
