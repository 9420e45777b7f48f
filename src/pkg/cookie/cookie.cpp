/*
 * Builds Set-Cookie header text, reads cookie values out of Cookie header lines, and does
 * query-style escaping. Format writes Domain only when it is a domain name, with any leading dot
 * removed, or an IPv4 literal; otherwise it sets domain_dropped. Find splits each header on ';',
 * matches names exactly, and returns the first value that ParseValue accepts.
 */
#include "pkg/cookie/cookie.hpp"

namespace cookie {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view Trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n";
  std::size_t b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  // Both ends are trimmed: "  a b \r\n" gives "a b"; all-space input gives an empty view.
  return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

// Printable ASCII except the quote, ';' and '\', after one pair of quotes
// is taken off.
std::optional<std::string_view> ParseValue(std::string_view raw) {
  // Requiring size > 1 keeps a lone '"' from being stripped, so the loop then rejects it.
  if (raw.size() > 1 && raw.front() == '"' && raw.back() == '"') {
    raw = raw.substr(1, raw.size() - 2);
  }
  for (char ch : raw) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c > 0x7e || c == '"' || c == ';' || c == '\\') return std::nullopt;
  }
  return raw;
}

}  // namespace

bool IsDomainName(std::string_view s) {
  if (s.empty() || s.size() > 255) return false;
  if (s.front() == '.') s.remove_prefix(1);
  char last = '.';
  bool letter = false;
  std::size_t label = 0;
  for (char c : s) {
    if (IsLetter(c)) {
      letter = true;
      ++label;
    } else if (IsDigit(c)) {
      ++label;
    } else if (c == '-') {
      if (last == '.') return false;
      ++label;
    } else if (c == '.') {
      // Rejects an empty label, as in "a..b", a label ending in '-', or one longer than 63
      // characters.
      if (last == '.' || last == '-' || label > 63) return false;
      label = 0;
    } else {
      return false;
    }
    last = c;
  }
  return last != '-' && label <= 63 && letter;
}

bool IsIPv4(std::string_view s) {
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (s.empty() || s.front() != '.') return false;
      s.remove_prefix(1);
    }
    std::size_t n = 0;
    int value = 0;
    while (n < s.size() && n < 4 && IsDigit(s[n])) value = value * 10 + (s[n++] - '0');
    if (n == 0 || value > 255 || (n > 1 && s[0] == '0')) return false;
    s.remove_prefix(n);
  }
  return s.empty();
}

Line Format(const SetCookie& c) {
  Line line;
  std::string& t = line.text;
  t = c.name + "=" + c.value;
  if (!c.path.empty()) t += "; Path=" + c.path;
  if (!c.domain.empty()) {
    if (IsDomainName(c.domain)) {
      t += "; Domain=";
      t += std::string_view(c.domain).substr(c.domain.front() == '.' ? 1 : 0);
    } else if (IsIPv4(c.domain)) {
      t += "; Domain=" + c.domain;
    } else {
      line.domain_dropped = true;
    }
  }
  // Zero writes no Max-Age, so the cookie lasts for the session; any negative value writes
  // Max-Age=0.
  if (c.max_age > 0) {
    t += "; Max-Age=" + std::to_string(c.max_age);
  } else if (c.max_age < 0) {
    t += "; Max-Age=0";
  }
  if (c.http_only) t += "; HttpOnly";
  return line;
}

std::optional<std::string_view> Find(const std::vector<std::string_view>& headers,
                                     std::string_view name) {
  for (std::string_view line : headers) {
    while (!line.empty()) {
      std::size_t semi = line.find(';');
      std::string_view piece = Trim(line.substr(0, semi));
      line = semi == std::string_view::npos ? std::string_view() : line.substr(semi + 1);
      std::size_t eq = piece.find('=');
      // A piece without '=' is compared whole and, if it matches, gives an empty value.
      if (piece.substr(0, eq) != name) continue;
      std::string_view raw = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
      // A value that fails ParseValue does not stop the search; a later piece or header with the
      // same name may still match.
      if (std::optional<std::string_view> value = ParseValue(raw)) return value;
    }
  }
  return std::nullopt;
}

std::string QueryEscape(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (IsLetter(ch) || IsDigit(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      out += ch;
    } else if (ch == ' ') {
      out += '+';
    } else {
      out += '%';
      // High then low nibble, so '/' (0x2F) becomes "%2F".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> QueryUnescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%') {
      // Needs two characters after '%': "%4" at the end is rejected, while "%41" gives 'A'.
      if (i + 2 >= s.size()) return std::nullopt;
      int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi << 4 | lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace cookie
