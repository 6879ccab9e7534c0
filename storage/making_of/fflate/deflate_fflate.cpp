// The browser's compression of the making-of: the page loads fflate, a
// deflate in JavaScript, before the program, and the program calls it
// synchronously. The result waits in the page until the program has made
// room for it in its own memory (which may move as it grows).
#include <emscripten.h>

#include "storage/making_of/deflate.hpp"

// clang-format off
// The stream of `size` bytes at `bytes`, kept for cw_js_take_result; its
// length, or -1 when it cannot be made (no fflate on the page).
EM_JS(int, cw_js_deflate, (const std::uint8_t* bytes, int size), {
  Module.cwDeflateResult = null;
  try {
    Module.cwDeflateResult = fflate.zlibSync(HEAPU8.subarray(bytes, bytes + size), { level: 9 });
  } catch (e) {
    return -1;
  }
  return Module.cwDeflateResult.length;
});

// Inflates the `size` bytes at `bytes`, kept for cw_js_take_result: their
// length; -1 past `most` bytes (left there: a small file may claim far
// more), -2 for anything but one whole stream with nothing after it. fflate
// reads neither zlib's header nor its checksum: both are checked here, and
// that the deflate data ends just before the checksum, by what the inflater
// has left unread (its input `p`, at most the last byte's unused bits; the
// browser test's streams cut short and twice over keep this honest at the
// version the lock file pins). The data goes in a little at a time, so
// that no piece can inflate far past `most`.
EM_JS(int, cw_js_inflate, (const std::uint8_t* bytes, int size, int most), {
  Module.cwDeflateResult = null;
  var kTooBig = {};
  var input = HEAPU8.slice(bytes, bytes + size);
  if (size < 6 || (input[0] & 15) !== 8 || (input[0] >> 4) > 7 || (input[1] & 32) ||
      ((input[0] << 8) | input[1]) % 31 !== 0) {
    return -2;
  }
  var chunks = [];
  var total = 0;
  try {
    var inflator = new fflate.Inflate(function(chunk) {
      total += chunk.length;
      if (total > most) throw kTooBig;
      chunks.push(chunk.slice());
    });
    var body = input.subarray(2, size - 4);
    for (var at = 0; at < body.length; at += 512) {
      inflator.push(body.subarray(at, Math.min(at + 512, body.length)), at + 512 >= body.length);
    }
    if (body.length === 0) inflator.push(body, true);
    if (!inflator.p || inflator.p.length > 1) return -2;
  } catch (e) {
    return e === kTooBig ? -1 : -2;
  }
  var out = new Uint8Array(total);
  var where = 0;
  chunks.forEach(function(c) { out.set(c, where); where += c.length; });
  var a = 1, b = 0;
  for (var i = 0; i < total; ++i) {
    a = (a + out[i]) % 65521;
    b = (b + a) % 65521;
  }
  var sum = ((input[size - 4] << 24) | (input[size - 3] << 16) | (input[size - 2] << 8) | input[size - 1]) >>> 0;
  if (sum !== ((b << 16) | a) >>> 0) return -2;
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
