/*
 * Compresses test data with zlib, either in one call or as two parts joined by a full flush. The
 * two-part path feeds one deflate stream twice through a shared helper, and the flush point is the
 * output length between those calls. zlib errors become exceptions.
 */
#include "tests/codec/zlib_fixtures.h"

#include <zlib.h>

#include <stdexcept>

namespace kqtest {

namespace {

// Feeds `data` with `flush` and appends what deflate writes to `out`.
void Deflate(z_stream& stream, const Bytes& data, int flush, Bytes& out) {
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = uInt(data.size());
  int status = Z_OK;
  // A full chunk may mean more output is waiting, so the loop runs again. With Z_FINISH it goes on
  // until the stream end is reported.
  do {
    uint8_t chunk[16384];
    stream.next_out = chunk;
    stream.avail_out = sizeof(chunk);
    status = deflate(&stream, flush);
    if (status == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
    out.insert(out.end(), chunk, chunk + (sizeof(chunk) - stream.avail_out));
  } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
}

}  // namespace

Bytes ZlibCompress(const Bytes& data, int level) {
  // `size` goes in as the worst-case capacity and comes back as the real length, to which the
  // buffer is then cut.
  uLongf size = compressBound(uLong(data.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), uLong(data.size()), level) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  out.resize(size);
  return out;
}

Bytes ZlibCompressInTwoParts(const Bytes& head, const Bytes& tail, size_t* tail_offset) {
  z_stream stream = {};
  if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
  Bytes out;
  // The full flush ends on a byte boundary and resets the match window, so the tail never refers
  // back to the head. The offset must be taken before the tail is fed.
  Deflate(stream, head, Z_FULL_FLUSH, out);
  *tail_offset = out.size();
  Deflate(stream, tail, Z_FINISH, out);
  deflateEnd(&stream);
  return out;
}

}  // namespace kqtest
