#include "platform/outside_text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/catalogue.hpp"

namespace cw {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string hexByte(unsigned char c) {
  char out[8];
  std::snprintf(out, sizeof out, "\\x%02X", c);
  return out;
}

std::string codePointEscape(char32_t c) {
  char out[16];
  std::snprintf(out, sizeof out, "\\u{%04X}", static_cast<unsigned>(c));
  return out;
}

// Characters that show nothing, or move what follows, in a terminal.
bool isInvisible(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0xAD || c == 0x61C || c == 0x180E ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

struct Decoded {
  char32_t code = 0;
  std::size_t length = 0;  // 0: not well-formed UTF-8
};

// The UTF-8 sequence at the start of `s` (its first byte 0x80 or above):
// no overlong forms, no surrogates, nothing above U+10FFFF.
Decoded decodeUtf8(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t code = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  if (s.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char c = byte(i);
    if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return {};
    code = (code << 6) | (c & 0x3F);
  }
  return {code, length};
}

}  // namespace

std::string_view withoutByteOrderMark(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.front());
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
      text.remove_prefix(1);
      continue;
    }
    if (c < 0x80) {
      out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : hexByte(c);
      text.remove_prefix(1);
      continue;
    }
    const Decoded d = decodeUtf8(text);
    if (d.length == 0) {
      out += hexByte(c);
      text.remove_prefix(1);
      continue;
    }
    if (isInvisible(d.code)) {
      out += codePointEscape(d.code);
    } else {
      out.append(text.substr(0, d.length));
    }
    text.remove_prefix(d.length);
  }
  return out;
}

std::optional<std::string> readSmallTextFile(const std::filesystem::path& path,
                                             std::size_t mostBytes, std::string& problem) {
  // O_NONBLOCK: a FIFO put in the file's place must not hang the open;
  // fstat then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    problem = std::strerror(errno);
    return std::nullopt;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    problem = std::strerror(errno);
    return std::nullopt;
  }
  if (S_ISDIR(st.st_mode)) {
    // TRANSLATORS: why a file cannot be read, after "cannot read the
    // settings file FILE: " (a grown-up's text, no width limit).
    problem = N_("it is a folder, not a file");
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    // TRANSLATORS: as "it is a folder, not a file" (a FIFO, a device; no
    // width limit).
    problem = N_("it is not a plain file");
    return std::nullopt;
  }
  const std::string tooLong =
      "it is larger than " + std::to_string(mostBytes / 1024) + " KB, more than such a file holds";
  if (static_cast<std::uintmax_t>(st.st_size) > mostBytes) {
    problem = tooLong;
    return std::nullopt;
  }
  std::string text;
  char chunk[8192];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      problem = std::strerror(errno);
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
    if (text.size() > mostBytes) {  // it grew while it was read
      problem = tooLong;
      return std::nullopt;
    }
  }
  return std::string(withoutByteOrderMark(text));
}

}  // namespace cw
