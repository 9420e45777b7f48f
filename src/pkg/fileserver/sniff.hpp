// Content sniffing: the type of a file told from its first bytes, following
// the WHATWG MIME Sniffing Standard (HTML and XML, PDF and PostScript, text
// byte-order marks, images, audio and video, fonts, archives, WebAssembly),
// with the standard's binary-byte test deciding between text and data.
//
//   fileserver::DetectContentType("\x89PNG\r\n\x1a\n...") == "image/png"
#pragma once

#include <string_view>

namespace fileserver {

// How many leading bytes DetectContentType looks at.
inline constexpr std::size_t kSniffLength = 512;

// Always a type: "text/plain; charset=utf-8" for text without a signature,
// "application/octet-stream" for anything else unrecognised. Looks at most
// at the first kSniffLength bytes.
std::string_view DetectContentType(std::string_view data);

}  // namespace fileserver
