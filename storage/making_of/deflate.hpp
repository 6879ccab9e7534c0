#pragma once
// The making-of file's compression, in zlib's stream format: through zlib
// on the desktop, and in the browser, which has no zlib, through the page's
// deflate in JavaScript (fflate). A making-of made in one plays in the other.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace cw {

// The zlib stream of these bytes at the best compression; empty when it
// cannot be made.
std::vector<std::uint8_t> deflateStream(std::span<const std::uint8_t> bytes);

enum class Inflated {
  Whole,    // one whole stream, and nothing after it
  TooBig,   // it holds more than mostBytes: not followed further
  Damaged,  // anything else: cut short, broken, or something after its end
};
// The bytes of the zlib stream that is all of `stream`, into `out`.
Inflated inflateStream(std::span<const std::uint8_t> stream, std::size_t mostBytes,
                       std::vector<std::uint8_t>& out);

}  // namespace cw
