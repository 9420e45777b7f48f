/*
 * Parses an HTTP date in one of three text forms into seconds since the epoch, read as UTC.
 * ParseHttpDate tries the forms in turn. Each parser drives a Scanner that consumes text left to
 * right and stays failed after the first mismatch, so the parser only checks the final state.
 * Parsed values go into Fields, and ToTime range-checks them before converting with timegm. The
 * weekday is matched but its index discarded, so a weekday that disagrees with the date is not
 * rejected.
 */
#include "pkg/fileserver/httpdate.hpp"

#include <array>
#include <cctype>

namespace fileserver {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kLongDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

// ASCII case-insensitive equality. The unsigned char cast keeps tolower defined for bytes above
// 127.
bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// A left-to-right reader over the text; every step fails once anything
// does not fit, so callers check only the final state.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  bool ok() const { return ok_; }
  bool done() const { return ok_ && s_.empty(); }

  void Lit(std::string_view lit) {
    if (!ok_ || !s_.starts_with(lit)) return Fail();
    s_.remove_prefix(lit.size());
  }

  // Exactly n digits.
  int Num(std::size_t n) {
    int v = 0;
    if (!ok_ || s_.size() < n) return Fail(), 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(s_[i]))) return Fail(), 0;
      v = v * 10 + (s_[i] - '0');
    }
    s_.remove_prefix(n);
    return v;
  }

  // One or two digits.
  int ShortNum() {
    // Takes two digits only when the second character is one, so "6 08:" reads 6 and "14 22:"
    // reads 14.
    if (s_.size() >= 2 && std::isdigit(static_cast<unsigned char>(s_[1]))) return Num(2);
    return Num(1);
  }

  // The index of the word from the list that starts the text.
  template <std::size_t N>
  int Word(const std::array<std::string_view, N>& words) {
    if (!ok_) return 0;
    for (std::size_t i = 0; i < N; ++i) {
      if (s_.size() >= words[i].size() && EqualFold(s_.substr(0, words[i].size()), words[i])) {
        s_.remove_prefix(words[i].size());
        return static_cast<int>(i);
      }
    }
    Fail();
    return 0;
  }

  // True when what is left is exactly lit.
  bool Rest(std::string_view lit) const { return ok_ && s_ == lit; }

  bool Peek(char c) const { return ok_ && !s_.empty() && s_.front() == c; }

 private:
  void Fail() { ok_ = false; }

  std::string_view s_;
  bool ok_ = true;
};

struct Fields {
  int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0;
};

void Clock(Scanner& s, Fields& f) {
  f.hour = s.Num(2);
  s.Lit(":");
  f.min = s.Num(2);
  s.Lit(":");
  f.sec = s.Num(2);
}

std::optional<std::time_t> ToTime(const Fields& f) {
  // Indexed by 0-based month. February is listed as 29 and lowered to 28 in non-leap years: 1900
  // is not leap (divisible by 100, not 400), 2000 is.
  static constexpr int kDaysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (f.year % 4 == 0 && f.year % 100 != 0) || f.year % 400 == 0;
  const int days = f.month == 1 && !leap ? 28 : kDaysIn[f.month];
  // Month is already 0..11 from Word, and Num never yields negatives, so only upper bounds and the
  // day's lower bound need checking. A second of 60 is rejected.
  if (f.day < 1 || f.day > days || f.hour > 23 || f.min > 59 || f.sec > 59) return std::nullopt;
  std::tm tm{};
  tm.tm_year = f.year - 1900;
  tm.tm_mon = f.month;
  tm.tm_mday = f.day;
  tm.tm_hour = f.hour;
  tm.tm_min = f.min;
  tm.tm_sec = f.sec;
  // timegm reads the fields as UTC, whatever the process time zone.
  return timegm(&tm);
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<std::time_t> ImfFixdate(std::string_view text) {
  Scanner s(text);
  Fields f;
  s.Word(kDays);
  s.Lit(", ");
  f.day = s.Num(2);
  s.Lit(" ");
  f.month = s.Word(kMonths);
  s.Lit(" ");
  f.year = s.Num(4);
  s.Lit(" ");
  Clock(s, f);
  s.Lit(" GMT");
  // done() also requires the whole text consumed, so trailing characters reject the form.
  if (!s.done()) return std::nullopt;
  return ToTime(f);
}

// "Sunday, 06-Nov-94 08:49:37 GMT"; two-digit years below 69 are 20xx.
std::optional<std::time_t> Rfc850(std::string_view text) {
  Scanner s(text);
  Fields f;
  s.Word(kLongDays);
  s.Lit(", ");
  f.day = s.Num(2);
  s.Lit("-");
  f.month = s.Word(kMonths);
  s.Lit("-");
  const int yy = s.Num(2);
  // "94" gives 1994 and "23" gives 2023.
  f.year = yy < 69 ? 2000 + yy : 1900 + yy;
  s.Lit(" ");
  Clock(s, f);
  s.Lit(" ");
  // The zone is always GMT on the wire; UTC names the same clock.
  if (!s.Rest("GMT") && !s.Rest("UTC")) return std::nullopt;
  return ToTime(f);
}

// "Sun Nov  6 08:49:37 1994"
std::optional<std::time_t> Asctime(std::string_view text) {
  Scanner s(text);
  Fields f;
  s.Word(kDays);
  s.Lit(" ");
  f.month = s.Word(kMonths);
  s.Lit(" ");
  // asctime pads a one-digit day with a space. The extra space is consumed only when present, so
  // both "Nov  6" and "Nov 14" parse.
  if (s.Peek(' ')) s.Lit(" ");
  f.day = s.ShortNum();
  s.Lit(" ");
  Clock(s, f);
  s.Lit(" ");
  f.year = s.Num(4);
  if (!s.done()) return std::nullopt;
  return ToTime(f);
}

}  // namespace

// The first form that parses wins. Text none of them accepts gives an empty result.
std::optional<std::time_t> ParseHttpDate(std::string_view text) {
  if (auto t = ImfFixdate(text)) return t;
  if (auto t = Rfc850(text)) return t;
  return Asctime(text);
}

}  // namespace fileserver
