/*
 * Builds the access log record written after each request. The logger stage times the rest of the
 * chain, then formats the stamp, status, latency, client address, method and quoted path, with
 * optional terminal colours and one extra line per recorded error. Numbers are built as reversed
 * digit strings by Fraction and Integer, and DurationText flips the result at the end.
 */
#include "pkg/engine/access_log.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pkg/engine/engine.hpp"
#include "pkg/engine/output.hpp"
#include "pkg/strutil/strutil.hpp"

namespace engine {
namespace {

// Prepends the fraction of v / 10^prec (trailing zeros dropped, no point when
// it is zero) and returns the integer part.
std::uint64_t Fraction(std::string& rev, std::uint64_t v, int prec) {
  // print stays false while only zeros come off the low end, so trailing fractional zeros are
  // skipped. For v=1500 and prec=3 the digits 0 and 0 are dropped, then 5 and '.' are written, and
  // 1 is returned.
  bool print = false;
  for (int i = 0; i < prec; ++i) {
    const auto digit = static_cast<char>(v % 10);
    print = print || digit != 0;
    if (print) rev += static_cast<char>('0' + digit);
    v /= 10;
  }
  if (print) rev += '.';
  return v;
}

// Writes the decimal digits of v least significant first. The do-while gives "0" for zero.
void Integer(std::string& rev, std::uint64_t v) {
  do {
    rev += static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
}

// Maps a status class to a terminal colour sequence. Any status outside 200 to 499 gets the last
// one.
const char* StatusColour(int status) {
  if (status >= 200 && status < 300) return "\x1b[97;42m";
  if (status >= 300 && status < 400) return "\x1b[90;47m";
  if (status >= 400 && status < 500) return "\x1b[90;43m";
  return "\x1b[97;41m";
}

const char* MethodColour(std::string_view m) {
  if (m == "GET") return "\x1b[97;44m";
  if (m == "POST") return "\x1b[97;46m";
  if (m == "PUT") return "\x1b[90;43m";
  if (m == "DELETE") return "\x1b[97;41m";
  if (m == "PATCH") return "\x1b[97;42m";
  if (m == "HEAD") return "\x1b[97;45m";
  if (m == "OPTIONS") return "\x1b[90;47m";
  return "\x1b[0m";
}

}  // namespace

// Subtracting from 0 in unsigned arithmetic gives the magnitude even for the most negative count,
// where negating the signed value would overflow.
std::string DurationText(std::chrono::nanoseconds d) {
  const bool negative = d.count() < 0;
  std::uint64_t u = negative ? 0 - static_cast<std::uint64_t>(d.count())
                             : static_cast<std::uint64_t>(d.count());
  std::string rev;  // built backwards
  constexpr std::uint64_t kSecond = 1'000'000'000;
  // Below one second, the unit is chosen by size, and prec is how many low digits are fraction.
  // For example, 12345678ns picks ms with prec 6, giving 12.345678ms.
  if (u < kSecond) {
    int prec = 0;
    if (u == 0) return "0s";
    if (u < 1000) {
      rev = "sn";
    } else if (u < 1'000'000) {
      rev = "s\xB5\xC2";  // "µs" reversed byte-wise
      prec = 3;
    } else {
      rev = "sm";
      prec = 6;
    }
    u = Fraction(rev, u, prec);
    Integer(rev, u);
  } else {
    rev = "s";
    u = Fraction(rev, u, 9);
    Integer(rev, u % 60);
    u /= 60;
    if (u > 0) {
      rev += 'm';
      Integer(rev, u % 60);
      u /= 60;
      if (u > 0) {
        rev += 'h';
        Integer(rev, u);
      }
    }
  }
  if (negative) rev += '-';
  return std::string(rev.rbegin(), rev.rend());
}

// The stage awaits the rest of the chain first, so status, errors and latency are final when the
// line is built. out receives the whole record, error lines included, in one call.
Handler AccessLogger(LogWriter out, bool colours) {
  return [out = std::move(out), colours](Context& ctx) -> asio::awaitable<void> {
    const auto start = std::chrono::steady_clock::now();
    co_await ctx.Next();
    auto latency = std::chrono::steady_clock::now() - start;
    // Long requests are shown to the second; fractions would only be noise.
    if (latency > std::chrono::minutes(1))
      latency = std::chrono::duration_cast<std::chrono::seconds>(latency);

    const int status = ctx.Status();
    const char* status_colour = colours ? StatusColour(status) : "";
    const char* method_colour = colours ? MethodColour(ctx.Method()) : "";
    const char* reset = colours ? "\x1b[0m" : "";
    std::string path(ctx.Path());
    // The raw query stays undecoded after the decoded path. The joined text is quoted at the end
    // of the line.
    if (!ctx.RawQuery().empty()) path.append("?").append(ctx.RawQuery());
    char status_text[16];
    std::snprintf(status_text, sizeof status_text, "%3d", status);

    std::string line(kAccessTag);
    line.append(" ").append(DashStamp(std::time(nullptr)));
    line.append(" |").append(status_colour).append(" ").append(status_text).append(" ");
    line.append(reset).append("|");
    line.append(" ").append(PadLeft(
        DurationText(std::chrono::duration_cast<std::chrono::nanoseconds>(latency)), 13));
    line.append(" | ").append(PadLeft(ctx.ClientIP(), 15)).append(" |");
    line.append(method_colour).append(" ").append(PadRight(ctx.Method(), 7)).append(" ");
    line.append(reset).append(" ").append(strutil::Quote(path)).append("\n");
    // Errors are numbered from 1 with at least two digits, e.g. "Error #01: ...".
    const auto& errs = ctx.Errors();
    for (std::size_t i = 0; i < errs.size(); ++i) {
      std::string num = std::to_string(i + 1);
      if (num.size() < 2) num.insert(0, "0");
      line.append("Error #").append(num).append(": ").append(errs[i]).append("\n");
    }
    out(line);
  };
}

// Colours are used only when standard output is a terminal and TERM is not "dumb". An unset TERM
// still allows them.
Handler AccessLogger() {
  const char* term = std::getenv("TERM");
  const bool colours = ::isatty(STDOUT_FILENO) && !(term && std::strcmp(term, "dumb") == 0);
  return AccessLogger([](std::string_view line) { WriteOut(STDOUT_FILENO, line); }, colours);
}

}  // namespace engine
