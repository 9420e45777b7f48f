#include "pkg/fileserver/sniff.hpp"

#include <algorithm>
#include <cstdint>

namespace fileserver {
namespace {

using namespace std::string_view_literals;

bool IsWhitespace(unsigned char c) {
  return c == '\t' || c == '\n' || c == '\x0c' || c == '\r' || c == ' ';
}

// Bytes the standard counts as binary data: a file holding one is no text.
bool IsBinaryByte(unsigned char c) {
  return c <= 0x08 || c == 0x0b || (c >= 0x0e && c <= 0x1a) || (c >= 0x1c && c <= 0x1f);
}

std::string_view SkipWhitespace(std::string_view data) {
  std::size_t i = 0;
  while (i < data.size() && IsWhitespace(static_cast<unsigned char>(data[i]))) ++i;
  return data.substr(i);
}

// An HTML tag that opens the document (after white space), matched without
// regard to letter case and followed by a space or '>'.
bool HtmlTag(std::string_view data, std::string_view tag) {
  data = SkipWhitespace(data);
  if (data.size() <= tag.size()) return false;
  for (std::size_t i = 0; i < tag.size(); ++i) {
    unsigned char d = static_cast<unsigned char>(data[i]);
    const unsigned char t = static_cast<unsigned char>(tag[i]);
    if (t >= 'A' && t <= 'Z') d &= 0xDF;
    if (d != t) return false;
  }
  const char end = data[tag.size()];
  return end == ' ' || end == '>';
}

// pattern[i] must equal data[i] & mask[i] for every i.
bool Masked(std::string_view data, std::string_view pattern, std::string_view mask) {
  if (data.size() < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if ((static_cast<unsigned char>(data[i]) & static_cast<unsigned char>(mask[i])) !=
        static_cast<unsigned char>(pattern[i]))
      return false;
  }
  return true;
}

std::uint32_t BigEndian32(std::string_view b) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[3]));
}

// An ISO base media file whose "ftyp" box names an mp4 brand.
bool IsMp4(std::string_view data) {
  if (data.size() < 12) return false;
  const std::uint32_t box = BigEndian32(data);
  if (data.size() < box || box % 4 != 0 || data.substr(4, 4) != "ftyp") return false;
  for (std::size_t i = 8; i < box; i += 4) {
    if (i == 12) continue;  // the minor version, not a brand
    if (data.substr(i, 3) == "mp4") return true;
  }
  return false;
}

// A Matroska file whose DocType element (0x42 0x82) says "webm".
bool IsWebm(std::string_view data) {
  if (!data.starts_with("\x1A\x45\xDF\xA3"sv)) return false;
  std::size_t i = 4;
  while (i < data.size() && i < 38) {
    if (data.substr(i, 2) == "\x42\x82"sv) {
      i += 2;
      if (i >= data.size()) return false;
      // The element size is a variable-length integer; its length is one
      // more than the leading zero bits of its first byte.
      std::size_t n = 1;
      for (unsigned mask = 0x80; n < 8 && n < data.size() && !(data[i] & mask); mask >>= 1) ++n;
      i += n;
      if (i + 4 > data.size()) return false;
      // The value may be padded with leading NUL bytes.
      while (i < data.size() && data[i] == '\0') ++i;
      return data.substr(i, 4) == "webm";
    }
    ++i;
  }
  return false;
}

bool IsText(std::string_view data) {
  for (unsigned char c : data)
    if (IsBinaryByte(c)) return false;
  return true;
}

struct Prefix {
  std::string_view magic;
  std::string_view type;
};

// Exact leading bytes, in the order of the standard's tables.
constexpr Prefix kPrefixes[] = {
    {"%PDF-"sv, "application/pdf"},
    {"%!PS-Adobe-"sv, "application/postscript"},
    // Byte-order marks.
    {"\xFE\xFF"sv, "text/plain; charset=utf-16be"},
    {"\xFF\xFE"sv, "text/plain; charset=utf-16le"},
    {"\xEF\xBB\xBF"sv, "text/plain; charset=utf-8"},
    // Images.
    {"\x00\x00\x01\x00"sv, "image/x-icon"},
    {"\x00\x00\x02\x00"sv, "image/x-icon"},
    {"BM"sv, "image/bmp"},
    {"GIF87a"sv, "image/gif"},
    {"GIF89a"sv, "image/gif"},
};

constexpr Prefix kLaterPrefixes[] = {
    {"\x89PNG\x0D\x0A\x1A\x0A"sv, "image/png"},
    {"\xFF\xD8\xFF"sv, "image/jpeg"},
};

constexpr Prefix kMediaPrefixes[] = {
    {"ID3"sv, "audio/mpeg"},
    {"OggS\x00"sv, "application/ogg"},
    {"MThd\x00\x00\x00\x06"sv, "audio/midi"},
};

constexpr Prefix kFontAndArchivePrefixes[] = {
    {"\x00\x01\x00\x00"sv, "font/ttf"},
    {"OTTO"sv, "font/otf"},
    {"ttcf"sv, "font/collection"},
    {"wOFF"sv, "font/woff"},
    {"wOF2"sv, "font/woff2"},
    {"\x1F\x8B\x08"sv, "application/x-gzip"},
    {"PK\x03\x04"sv, "application/zip"},
    {"Rar!\x1A\x07\x00"sv, "application/x-rar-compressed"},
    {"Rar!\x1A\x07\x01\x00"sv, "application/x-rar-compressed"},
    {"\x00\x61\x73\x6D"sv, "application/wasm"},
};

constexpr std::string_view kHtmlTags[] = {
    "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE",
    "<A",             "<STYLE", "<TITLE", "<B",    "<BODY",   "<BR",  "<P",  "<!--",
};

template <std::size_t N>
std::string_view FindPrefix(std::string_view data, const Prefix (&table)[N]) {
  for (const Prefix& p : table)
    if (data.starts_with(p.magic)) return p.type;
  return {};
}

// RIFF containers: "RIFF", a length, then the form type.
bool Riff(std::string_view data, std::string_view form) {
  return data.size() >= 8 + form.size() && data.starts_with("RIFF") &&
         data.substr(8, form.size()) == form;
}

}  // namespace

std::string_view DetectContentType(std::string_view data) {
  data = data.substr(0, std::min(data.size(), kSniffLength));

  for (std::string_view tag : kHtmlTags)
    if (HtmlTag(data, tag)) return "text/html; charset=utf-8";
  if (SkipWhitespace(data).starts_with("<?xml")) return "text/xml; charset=utf-8";
  if (auto t = FindPrefix(data, kPrefixes); !t.empty()) return t;
  if (Riff(data, "WEBPVP")) return "image/webp";
  if (auto t = FindPrefix(data, kLaterPrefixes); !t.empty()) return t;

  if (Masked(data, "FORM\0\0\0\0AIFF"sv, "\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF\xFF\xFF"sv))
    return "audio/aiff";
  if (auto t = FindPrefix(data, kMediaPrefixes); !t.empty()) return t;
  if (Riff(data, "AVI ")) return "video/avi";
  if (Riff(data, "WAVE")) return "audio/wave";
  if (IsMp4(data)) return "video/mp4";
  if (IsWebm(data)) return "video/webm";

  // Embedded OpenType: 34 bytes of anything, then "LP".
  if (data.size() >= 36 && data.substr(34, 2) == "LP") return "application/vnd.ms-fontobject";
  if (auto t = FindPrefix(data, kFontAndArchivePrefixes); !t.empty()) return t;

  return IsText(data) ? "text/plain; charset=utf-8" : "application/octet-stream";
}

}  // namespace fileserver
