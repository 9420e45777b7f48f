/*
 * Table-driven checks of DetectContentType: each row pairs leading bytes with the exact type
 * string the sniffer must report. The rows cover text and binary data, HTML and XML, documents and
 * byte-order marks, images, audio and video, fonts, archives and WebAssembly.
 */
#include "pkg/fileserver/sniff.hpp"

#include <gtest/gtest.h>

#include <string>

namespace fileserver {
namespace {

using namespace std::string_literals;

// A row: name becomes the test name, data holds the bytes to sniff and want the exact type
// expected.
struct SniffCase {
  const char* name;
  // A std::string rather than a C string, so rows built with the s suffix can hold NUL bytes.
  std::string data;
  const char* want;
};

class DetectContentTypeTest : public ::testing::TestWithParam<SniffCase> {};

// Each row runs as its own test named after the row, so a failure names the signature that broke.
TEST_P(DetectContentTypeTest, Detects) {
  EXPECT_EQ(DetectContentType(GetParam().data), GetParam().want);
}

// BinaryAfter512 puts its NUL at offset 512, outside the sniffed prefix, so it is still text.
// TagWithoutTerminator matches "<P" but is followed by 'r', and TagAtEnd has no byte after the tag
// at all. Utf8Text carries an ESC byte, which is not a binary byte. Mp4BrandOnlyAsVersion is a
// 16-byte ftyp box whose "mp41" sits at offset 12, the minor version, so no brand matches.
// Matroska names a DocType other than "webm". Both hold control bytes and end as octet-stream.
INSTANTIATE_TEST_SUITE_P(
    Table, DetectContentTypeTest,
    ::testing::Values(
        // Text and binary data.
        SniffCase{"Empty", "", "text/plain; charset=utf-8"},
        SniffCase{"PlainText", "hello world\n", "text/plain; charset=utf-8"},
        SniffCase{"Utf8Text", "gr\xc3\xbc\xc3\x9f dich\r\n\x1b[0m", "text/plain; charset=utf-8"},
        SniffCase{"Nul", "abc\0def"s, "application/octet-stream"},
        SniffCase{"VerticalTab", "abc\x0b", "application/octet-stream"},
        SniffCase{"BinaryAfter512", std::string(512, 'a') + "\0"s, "text/plain; charset=utf-8"},
        // HTML: leading space, any case, a space or '>' after the tag.
        SniffCase{"Doctype", "  \n<!doctype html>", "text/html; charset=utf-8"},
        SniffCase{"HtmlTag", "<HtMl><body>", "text/html; charset=utf-8"},
        SniffCase{"Comment", "<!-- x -->", "text/html; charset=utf-8"},
        SniffCase{"ParagraphWithSpace", "<p class=x>", "text/html; charset=utf-8"},
        SniffCase{"TagWithoutTerminator", "<pre>", "text/plain; charset=utf-8"},
        SniffCase{"TagAtEnd", "<html", "text/plain; charset=utf-8"},
        SniffCase{"Xml", "\t<?xml version=\"1.0\"?>", "text/xml; charset=utf-8"},
        // Documents and byte-order marks.
        SniffCase{"Pdf", "%PDF-1.7\n", "application/pdf"},
        SniffCase{"PostScript", "%!PS-Adobe-3.0", "application/postscript"},
        SniffCase{"Utf16Be", "\xfe\xff\0a"s, "text/plain; charset=utf-16be"},
        SniffCase{"Utf16Le", "\xff\xfe" "a\0"s, "text/plain; charset=utf-16le"},
        SniffCase{"Utf8Bom", "\xef\xbb\xbfhi", "text/plain; charset=utf-8"},
        // Images.
        SniffCase{"Gif87", "GIF87a...", "image/gif"},
        SniffCase{"Gif89", "GIF89a...", "image/gif"},
        SniffCase{"Png", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, "image/png"},
        SniffCase{"Jpeg", "\xff\xd8\xff\xe0\0\x10JFIF"s, "image/jpeg"},
        SniffCase{"Bmp", "BM\x36\0\0\0"s, "image/bmp"},
        SniffCase{"Webp", "RIFF\x24\0\0\0WEBPVP8 "s, "image/webp"},
        SniffCase{"Icon", "\0\0\x01\0\x01\0"s, "image/x-icon"},
        // Audio and video.
        SniffCase{"Wave", "RIFF\x24\0\0\0WAVEfmt "s, "audio/wave"},
        SniffCase{"Avi", "RIFF\x24\0\0\0AVI LIST"s, "video/avi"},
        SniffCase{"Aiff", "FORM\0\0\0\x10" "AIFFCOMM"s, "audio/aiff"},
        SniffCase{"Ogg", "OggS\0\x02"s, "application/ogg"},
        SniffCase{"Mp3", "ID3\x04\0\0"s, "audio/mpeg"},
        SniffCase{"Midi", "MThd\0\0\0\x06\0\x01"s, "audio/midi"},
        SniffCase{"Mp4", "\0\0\0\x14" "ftypisom\0\0\x02\0" "mp41"s, "video/mp4"},
        SniffCase{"Mp4BrandOnlyAsVersion", "\0\0\0\x10" "ftypisommp41"s, "application/octet-stream"},
        SniffCase{"Webm", "\x1a\x45\xdf\xa3\x9f\x42\x86\x81\x01\x42\x82\x84webm"s, "video/webm"},
        SniffCase{"Matroska", "\x1a\x45\xdf\xa3\x9f\x42\x86\x81\x01\x42\x82\x88matroska"s,
                  "application/octet-stream"},
        // Fonts, archives, WebAssembly.
        SniffCase{"Ttf", "\0\x01\0\0\0\x0e"s, "font/ttf"},
        SniffCase{"Otf", "OTTO\0\x0e"s, "font/otf"},
        SniffCase{"Woff2", "wOF2\0\x01"s, "font/woff2"},
        SniffCase{"Eot", std::string(34, '\x01') + "LP", "application/vnd.ms-fontobject"},
        SniffCase{"Gzip", "\x1f\x8b\x08\0"s, "application/x-gzip"},
        SniffCase{"Zip", "PK\x03\x04\x14\0"s, "application/zip"},
        SniffCase{"Rar4", "Rar!\x1a\x07\0"s, "application/x-rar-compressed"},
        SniffCase{"Rar5", "Rar!\x1a\x07\x01\0"s, "application/x-rar-compressed"},
        SniffCase{"Wasm", "\0asm\x01\0\0\0"s, "application/wasm"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace fileserver
