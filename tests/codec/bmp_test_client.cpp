/*
 * Decodes one BMP file through BmpModule and records what the decoder reports. DecodeBmp gives a
 * PieceFeeder the step to run, first ReadHeader and then LoadImage, along with lambdas that pass
 * input and query what is left unread. The module calls back into Seek and TakeRow, which write
 * through the Client pointer into the same BmpDecoded that is later returned. BmpToRgb works from
 * that record alone.
 */
#include "tests/codec/bmp_test_client.h"

#include "tests/codec/piece_feeder.h"

namespace kqtest {

namespace {

struct Client {
  PieceFeeder* feeder;
  BmpDecoded* decoded;
  bool refuse_seek;
  bool keep_rows;
};

int Seek(void* client, uint32_t offset) {
  auto* self = static_cast<Client*>(client);
  // Recorded before the refusal, so a refused offset is listed too.
  self->decoded->seeks.push_back(offset);
  if (self->refuse_seek) return 0;
  self->feeder->SeekTo(offset);
  return 1;
}

void TakeRow(void* client, int32_t row, const uint8_t* data) {
  auto* self = static_cast<Client*>(client);
  BmpDecoded* decoded = self->decoded;
  decoded->row_order.push_back(row);
  // Leaves before the size is computed or bytes are copied, so a huge claimed width costs no
  // memory here.
  if (!self->keep_rows) return;
  const size_t size = size_t(decoded->info.width) * size_t(decoded->info.n_comps);
  decoded->rows[row] = Bytes(data, data + size);
}

}  // namespace

BmpDecoded DecodeBmp(const Bytes& file, size_t piece, bool refuse_seek, bool keep_rows) {
  BmpDecoded decoded;
  BmpModule module;
  module.seek_callback = Seek;
  module.row_callback = TakeRow;
  PieceFeeder feeder(file, piece);
  Client client{&feeder, &decoded, refuse_seek, keep_rows};
  BmpDecoder* context = module.Start(&client);
  auto feed = [&](const uint8_t* data, uint32_t size) { module.Input(context, data, size); };
  auto unused = [&](const uint8_t** data) { return module.GetAvailInput(context, data); };
  decoded.header_result =
      feeder.Drive([&] { return module.ReadHeader(context, &decoded.info); }, feed, unused);
  // The palette is copied before Finish ends the context that filled in info.
  if (decoded.header_result == 1) {
    const BmpModule::ImageInfo& info = decoded.info;
    decoded.palette.assign(info.palette, info.palette + info.palette_count);
    decoded.load_result = feeder.Drive([&] { return module.LoadImage(context); }, feed, unused);
  }
  decoded.error = module.GetLastError();
  module.Finish(context);
  return decoded;
}

Bytes BmpToRgb(const BmpDecoded& decoded) {
  const BmpModule::ImageInfo& info = decoded.info;
  if (decoded.rows.size() != size_t(info.height)) return Bytes();
  Bytes rgb;
  // The map iterates by ascending row number, so rows delivered bottom-up still come out top-down.
  for (const auto& [number, row] : decoded.rows) {
    for (int32_t x = 0; x < info.width; x++) {
      if (info.n_comps == 1) {
        // An index past the palette gives black.
        const uint32_t entry = row[x] < decoded.palette.size() ? decoded.palette[row[x]] : 0;
        rgb.insert(rgb.end(), {uint8_t(entry >> 16), uint8_t(entry >> 8), uint8_t(entry)});
      } else {
        const uint8_t* pixel = row.data() + size_t(x) * size_t(info.n_comps);
        // Pixels arrive as B, G, R; a fourth component is skipped.
        rgb.insert(rgb.end(), {pixel[2], pixel[1], pixel[0]});
      }
    }
  }
  return rgb;
}

}  // namespace kqtest
