// The desktop's compression of the making-of: Debian's zlib.
#include <zlib.h>

#include <array>

#include "storage/making_of/deflate.hpp"

namespace cw {

std::vector<std::uint8_t> deflateStream(std::span<const std::uint8_t> bytes) {
  // Room for the worst case, so one call is enough. `size` goes in as that room and comes back as
  // the bytes used.
  std::vector<std::uint8_t> out(compressBound(bytes.size()));
  uLongf size = out.size();
  if (compress2(out.data(), &size, bytes.data(), bytes.size(), Z_BEST_COMPRESSION) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

Inflated inflateStream(std::span<const std::uint8_t> stream, std::size_t mostBytes,
                       std::vector<std::uint8_t>& out) {
  out.clear();
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return Inflated::Damaged;
  std::array<std::uint8_t, 65536> chunk{};
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = chunk.data();
    z.avail_out = chunk.size();
    status = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
    // Tested after each chunk, so `out` passes the limit by at most one chunk of 65536 bytes. The
    // status is borrowed to end the loop, even over Z_STREAM_END, and is read below as too big.
    if (out.size() > mostBytes) status = Z_MEM_ERROR;
    if (status == Z_BUF_ERROR && z.avail_in == 0) break;  // cut short
  }
  // Input left after the end of the stream makes it damaged, as does input that runs out before
  // the end.
  const bool whole = status == Z_STREAM_END && z.avail_in == 0;
  const bool tooBig = status == Z_MEM_ERROR;
  inflateEnd(&z);
  if (tooBig) return Inflated::TooBig;
  return whole ? Inflated::Whole : Inflated::Damaged;
}

}  // namespace cw
