// The browser's compression of the making-of: the page loads pako, a port
// of zlib to JavaScript, before the program, and the program calls it
// synchronously. The result waits in the page until the program has made
// room for it in its own memory (which may move as it grows).
#include <emscripten.h>

#include "storage/making_of/deflate.hpp"

// clang-format off
// The stream of `size` bytes at `bytes`, kept for cw_js_take_result; its
// length, or -1 when it cannot be made (no pako on the page).
EM_JS(int, cw_js_deflate, (const std::uint8_t* bytes, int size), {
  Module.cwDeflateResult = null;
  try {
    Module.cwDeflateResult = pako.deflate(HEAPU8.subarray(bytes, bytes + size), { level: 9 });
  } catch (e) {
    return -1;
  }
  return Module.cwDeflateResult.length;
});

// Inflates the `size` bytes at `bytes`, kept for cw_js_take_result: their
// length; -1 past `most` bytes (left there: a small file may claim far
// more), -2 for anything but one whole stream with nothing after it (pako
// would go on into a second stream after the first).
EM_JS(int, cw_js_inflate, (const std::uint8_t* bytes, int size, int most), {
  Module.cwDeflateResult = null;
  var kTooBig = {};
  var chunks = [];
  var total = 0;
  try {
    var inflator = new pako.Inflate();
    inflator.onData = function(chunk) {
      total += chunk.length;
      if (total > most) throw kTooBig;
      chunks.push(chunk.slice());
    };
    inflator.onEnd = function(status) { inflator.err = status; };
    var input = HEAPU8.slice(bytes, bytes + size);
    inflator.push(input, true);
    var strm = inflator.strm;
    if (!inflator.ended || inflator.err !== 0 || strm.avail_in !== 0 || strm.total_in !== size) {
      return -2;
    }
  } catch (e) {
    return e === kTooBig ? -1 : -2;
  }
  var out = new Uint8Array(total);
  var at = 0;
  chunks.forEach(function(c) { out.set(c, at); at += c.length; });
  Module.cwDeflateResult = out;
  return total;
});

// Copies the result kept above to `into` and lets it go.
EM_JS(void, cw_js_take_result, (std::uint8_t* into), {
  HEAPU8.set(Module.cwDeflateResult, into);
  Module.cwDeflateResult = null;
});
// clang-format on

namespace cw {

namespace {

std::vector<std::uint8_t> takeResult(int size) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
  cw_js_take_result(out.data());
  return out;
}

}  // namespace

std::vector<std::uint8_t> deflateStream(std::span<const std::uint8_t> bytes) {
  const int size = cw_js_deflate(bytes.data(), static_cast<int>(bytes.size()));
  if (size < 0) return {};
  return takeResult(size);
}

Inflated inflateStream(std::span<const std::uint8_t> stream, std::size_t mostBytes,
                       std::vector<std::uint8_t>& out) {
  out.clear();
  const int size =
      cw_js_inflate(stream.data(), static_cast<int>(stream.size()), static_cast<int>(mostBytes));
  if (size == -1) return Inflated::TooBig;
  if (size < 0) return Inflated::Damaged;
  out = takeResult(size);
  return Inflated::Whole;
}

}  // namespace cw
