/*
 * Fills buffers from getrandom and builds version-4 UUID text from 16 random bytes.
 */
#include "pkg/id/id.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdlib>

namespace id {

errors::Result<void> ReadRandom(std::span<unsigned char> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    // getrandom may deliver fewer bytes than asked or be interrupted, so each pass resumes at
    // done.
    const ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errors::Fail("getrandom: " + errors::ErrnoText(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

std::string UUID() {
  std::array<unsigned char, 16> b;
  if (!ReadRandom(b)) std::abort();
  // Byte i becomes text positions 2*i and 2*i+1. b[6]=0xd3 becomes 0x43, giving '4' at position
  // 12. b[8]=0x17 becomes 0x97, giving a digit from 8 to b at position 16.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(32, '0');
  for (std::size_t i = 0; i < b.size(); ++i) {
    text[2 * i] = kHex[b[i] >> 4];
    text[2 * i + 1] = kHex[b[i] & 0x0f];
  }
  return text;
}

}  // namespace id
