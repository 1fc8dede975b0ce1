/*
 * Builds the state of a code-stream from its main header and tears it down again. open() checks
 * SOC and takes SIZ; construct() then derives geometry, components and the tile table, checks the
 * profile and links the parameter clusters. Only after that are the other segments read, since
 * they are dispatched into those clusters. Reading stops at the first SOT, which stays in the
 * marker reader, and the TLM index is settled last because it counts from that SOT. Objects made
 * on the way are members at once, and the destructor frees them.
 */
#include "jpeg2000/codestream/codestream_state.h"

#include <algorithm>

#include "jpeg2000/codestream/block_buffer.h"
#include "jpeg2000/codestream/buffer_server.h"
#include "jpeg2000/codestream/comment_text.h"
#include "jpeg2000/codestream/heap.h"
#include "jpeg2000/codestream/marker_codes.h"
#include "jpeg2000/codestream/marker_reader.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/codestream/packed_header_segments.h"
#include "jpeg2000/codestream/source_input.h"
#include "jpeg2000/codestream/tlm_index.h"
#include "jpeg2000/jp2/j2k_compressed_source.h"
#include "jpeg2000/params/org_params.h"

namespace {

constexpr int kMaxTiles = 65535;
// More than the 32 levels JPEG 2000 permits, so it cannot be taken for a real count.
constexpr int kUnknownLevels = 100;
// The layer count is a 16-bit field, so this limit excludes no layer.
constexpr int kAllLayers = 0xFFFF;

template <typename T>
void free_array(T*& array) {
  MemFreeArray(array);
  array = nullptr;
}

// A new parameter object of class T joined to the root's structure; nothing
// is left behind when joining fails.
template <typename T>
void link_cluster(siz_params* root, int64_t tiles, int64_t components) {
  T* made = j2k_check_made(new T);
  try {
    // The root takes over the object only when this returns; until then it belongs to this
    // function.
    made->link(root, -1, -1, int(tiles), int(components));
  } catch (...) {
    delete made;
    throw;
  }
}

}  // namespace

codestream_state::~codestream_state() {
  if (short_tiles > 1) {
    report_core_warning("In all, ", short_tiles,
                        " tiles ended before all their packets that are needed could be read.");
  }
  // Tiles go first, while the state they point back to is whole. The table may not exist yet when
  // opening failed early, hence the test on `tile_refs`.
  for (int n = 0; tile_refs && n < tile_count(); ++n) {
    tile_state* tile = tile_refs[n].tile;
    // `kDiscardedTile` is a marker value and not an object, so it must not be deleted.
    if (tile && tile != kDiscardedTile) delete tile;
  }
  delete block;
  delete in;
  delete siz;
  delete marker;
  delete ppm_markers;
  delete tlm;
  while (comments) {
    comment_text* next = comments->next;
    delete comments;
    comments = next;
  }
  free_array(sub_sampling);
  free_array(precision);
  free_array(is_signed);
  free_array(crg_y);
  free_array(crg_x);
  free_array(tile_refs);
  // Last, after the tiles whose block records draw on its buffers. Other holders may keep the
  // server alive.
  if (buffers) buffers->drop_reference();
}

j2k_params* codestream_state::cluster(const char* name) { return siz->access_cluster(name); }

void codestream_state::open(j2k_compressed_source* source) {
  in = j2k_check_made(new source_input(source));
  caching_source = (in->capabilities() & kJ2kSourceCache) != 0;
  marker = j2k_check_made(new marker_reader(in));
  if (!marker->read(false, false) || marker->code() != kMarkerSOC) {
    report_core_error("Code-stream must start with an SOC marker!");
  }
  read_siz();
  construct();
}

void codestream_state::read_siz() {
  siz = j2k_check_made(new siz_params);
  // The clusters are not linked yet, so a segment other than SIZ finds no taker here and ends in
  // the error, as does a failed read.
  if (!marker->read(false, false) ||
      !siz->dispatch_marker_segment(marker->code(), marker->length(), marker->body(), -1, 0)) {
    report_core_error(
        "Code-stream must contain a valid SIZ marker segment, immediately after the SOC marker!");
  }
}

void codestream_state::construct() {
  siz->finalize();
  read_geometry();
  read_components();
  count_tiles();
  // Needs the tile count and the sub-sampling factors, and may change `profile`, which the main
  // header loop tests again.
  check_profile();
  create_clusters();
  buffers = j2k_check_made(new buffer_server);
  // The count starts at 0; without this reference, another holder's drop would destroy the server
  // while the state still uses it.
  buffers->add_reference();
  // Tile-part addresses are of use only when the source can seek. Otherwise `tlm` stays null and
  // TLM segments are ignored.
  if (in->capabilities() & kJ2kSourceSeekable) tlm = j2k_check_made(new tlm_index);
  read_main_header();
  // The initial view is unrestricted: all components, full resolution, the whole image and every
  // layer.
  first_apparent_component = 0;
  num_apparent_components = num_components;
  discard_levels = 0;
  region = image;
  min_dwt_levels = kUnknownLevels;
  max_apparent_layers = kAllLayers;
  tiles_accessed = false;
}

void codestream_state::read_geometry() {
  // A size that is not found stays 0 and so fails the canvas test below.
  int size_y = 0, size_x = 0;
  // Each value is read only while the ones before it were found.
  (void)(siz->get(Sprofile, 0, 0, profile) && siz->get(Scomponents, 0, 0, num_components) &&
         siz->get(Ssize, 0, 0, size_y) && siz->get(Ssize, 0, 1, size_x) &&
         siz->get(Sorigin, 0, 0, image.pos.y) && siz->get(Sorigin, 0, 1, image.pos.x) &&
         siz->get(Stiles, 0, 0, tile_partition.size.y) &&
         siz->get(Stiles, 0, 1, tile_partition.size.x) &&
         siz->get(Stile_origin, 0, 0, tile_partition.pos.y) &&
         siz->get(Stile_origin, 0, 1, tile_partition.pos.x));
  // SIZ gives the far edge of the image on the canvas, not its extent: an edge of 1000 with origin
  // 100 leaves 900 rows.
  const int64_t height = int64_t(size_y) - image.pos.y;
  const int64_t width = int64_t(size_x) - image.pos.x;
  const RegionCoords& tile_origin = tile_partition.pos;
  const RegionCoords& tile_size = tile_partition.size;
  // The first tile must begin at or before the image origin and end beyond it: a tile of 128 from
  // 0 admits origin 127 but not 128. Passing also proves both tile dimensions positive, which the
  // divisions in count_tiles rely on.
  if (height < 1 || width < 1 || height > INT32_MAX || width > INT32_MAX ||
      tile_origin.y > image.pos.y || tile_origin.x > image.pos.x ||
      int64_t(tile_origin.y) + tile_size.y <= image.pos.y ||
      int64_t(tile_origin.x) + tile_size.x <= image.pos.x) {
    report_core_error(
        "Illegal canvas coordinates: the first tile is required to have a non-empty "
        "intersection with the image on the high resolution grid.");
  }
  image.size = {int32_t(height), int32_t(width)};
}

void codestream_state::read_components() {
  // At least one entry, so that no array is requested with size 0.
  const int64_t count = std::max(num_components, 1);
  sub_sampling = j2k_allocate_array<RegionCoords>(count);
  precision = j2k_allocate_array<int>(count);
  is_signed = j2k_allocate_array<bool>(count);
  std::fill_n(sub_sampling, count, RegionCoords{});
  std::fill_n(precision, count, 0);
  std::fill_n(is_signed, count, false);
  for (int c = 0; c < num_components; ++c) {
    if (!siz->get(Sprecision, c, 0, precision[c])) {
      report_core_error(
          "No information available concerning component sample bit-depths (i.e., sample "
          "precision).");
    }
    if (!siz->get(Ssigned, c, 0, is_signed[c])) {
      report_core_error(
          "No information available regarding whether components are signed or unsigned.");
    }
    if (!siz->get(Ssampling, c, 0, sub_sampling[c].y) ||
        !siz->get(Ssampling, c, 1, sub_sampling[c].x)) {
      report_core_error("No information available concerning component sub-sampling factors.");
    }
  }
}

// Tiles are counted from the tiling origin and not from the image's: an image from 100 to 1100
// with tiles of 512 from 0 needs ceil(1100 / 512) = 3.
void codestream_state::count_tiles() {
  // In 64 bits: one-sample tiles on a large canvas must not wrap to a
  // small count.
  const int64_t rows =
      ceil_ratio(int64_t(image.pos.y) + image.size.y - tile_partition.pos.y, tile_partition.size.y);
  const int64_t columns =
      ceil_ratio(int64_t(image.pos.x) + image.size.x - tile_partition.pos.x, tile_partition.size.x);
  if (rows * columns > kMaxTiles) {
    report_core_error(
        "Maximum number of allowable tiles is 65535 for any JPEG2000 code-stream.  You have "
        "managed to exceed this number!!");
  }
  // Both counts are at least 1 and their product is within the limit, so each fits an int.
  tile_rows = int(rows);
  tile_columns = int(columns);
  tile_indices.size = {tile_rows, tile_columns};
  tile_refs = j2k_allocate_array<tile_ref>(tile_count());
  // Entries start empty; the destructor and finish_tlm both tell by a null pointer that a tile has
  // no object or no address.
  std::fill_n(tile_refs, tile_count(), tile_ref{});
}

// A violation never stops decoding: the first one found is reported and the profile becomes 3,
// which none of the checks restrict. Profile 1 is tested only when there are several tiles.
void codestream_state::check_profile() {
  const char* violation = nullptr;
  const bool tiled = tile_count() > 1;
  const RegionCoords& tile_size = tile_partition.size;
  auto any_component = [&](auto test) {
    for (int c = 0; c < num_components; ++c) {
      if (test(sub_sampling[c])) return true;
    }
    return false;
  };
  auto not_1_2_4 = [](int factor) { return factor != 1 && factor != 2 && factor != 4; };
  if (profile == 0) {
    if (tiled && (tile_size.y != 128 || tile_size.x != 128)) {
      violation =
          "Profile violation detected (code-stream is technically illegal).  Profile-0 "
          "code-streams must either be untiled or else the tile dimensions must be exactly "
          "128x128.  Try setting \"Sprofile\" to 1 or 2 or avoid using tiles.";
    } else if (tile_partition.pos.y || tile_partition.pos.x || image.pos.y || image.pos.x) {
      violation =
          "Profile violation detected (code-stream is technically illegal).  Profile-0 "
          "code-streams must have image and tiling origins (anchor points) set to zero.  Try "
          "setting \"Sprofile\" to 1 or 2.";
    } else if (any_component([&](RegionCoords s) { return not_1_2_4(s.y) || not_1_2_4(s.x); })) {
      violation =
          "Profile violation detected (code-stream is technically illegal).  Component "
          "sub-sampling factors for Profile-0 code-streams are restricted to the values 1, 2 "
          "and 4.  Try setting \"Sprofile\" to 1 or 2.";
    }
  } else if (profile == 1 && tiled) {
    if (tile_size.x != tile_size.y) {
      violation =
          "Profile violation detected (code-stream is technically illegal).  Profile-1 "
          "code-streams must either be untiled or else the horizontal and vertical tile "
          "dimensions must be identical (square tiles on the hi-res canvas).  You might like to "
          "set \"Sprofile\" to 2 or avoid using tiles.";
    } else if (any_component([&](RegionCoords s) {
                 // The division is written as a product to avoid rounding: with a factor of 2, a
                 // width of 2048 passes and 2049 does not.
                 return tile_size.x > 1024 * int64_t(s.x) || tile_size.y > 1024 * int64_t(s.y);
               })) {
      violation =
          "Profile violation detected (code-stream is technically illegal).  If a Profile-1 "
          "code-stream is tiled (has multiple tiles), the width and height of its tiles, "
          "projected onto any given image component, may not exceed 1024.  You might like to "
          "set \"Sprofile\" to 2 or avoid using tiles.";
    }
  }
  if (violation) {
    report_core_warning(violation);
    // This also keeps the Profile-0 warning about PPM segments from following in the main header.
    profile = 3;
  }
}

void codestream_state::create_clusters() {
  // Each cluster holds a table of (tiles + 1) × (components + 1) entries.
  const int64_t tiles = tile_count();
  // Tested before linking, because the tables are sized from these counts. The product is formed
  // in 64 bits so that it cannot wrap below the limit.
  if ((tiles + 1) * (int64_t(num_components) + 1) > kMaxTileComponentEntries) {
    report_core_error("Code-stream has too many tiles and components for this decoder.");
  }
  link_cluster<cod_params>(siz, tiles, num_components);
  link_cluster<qcd_params>(siz, tiles, num_components);
  link_cluster<rgn_params>(siz, tiles, num_components);
  // The component count of 0 keeps these two per tile only; the last cluster belongs to the
  // code-stream as a whole, so it gets no tiles either.
  link_cluster<poc_params>(siz, tiles, 0);
  link_cluster<org_params>(siz, tiles, 0);
  link_cluster<crg_params>(siz, 0, 0);
}

void codestream_state::read_main_header() {
  bool tlm_seen = false;
  for (;;) {
    if (!marker->read(false, false)) {
      // A header that simply runs out is accepted, leaving a code-stream without tile-parts; a
      // failed read with input remaining is an error.
      if (in->exhausted()) break;
      report_core_error("Main code-stream header appears corrupt!");
    }
    const uint16_t code = marker->code();
    if (code == kMarkerSOT) break;
    if (code == kMarkerPPM) {
      if (caching_source) {
        report_core_error(
            "You cannot use PPM or PPT marker segments (packed packet headers) with cached "
            "compressed data sources.");
      }
      if (profile == 0) {
        report_core_warning(
            "Profile violation detected (code-stream is technically illegal).  PPM marker "
            "segments may not appear within a Profile-0 code-stream.  You should set "
            "\"Sprofile\" to 1 or 2.");
        profile = 3;
      }
      // Several PPM segments may occur; they are all gathered in one object, made at the first.
      if (!ppm_markers) ppm_markers = j2k_check_made(new packed_header_segments);
      ppm_markers->add(*marker);
    } else if (code == kMarkerTLM) {
      if (tlm) tlm->add_segment(*marker);
      // Noted so that finish_tlm can tell an index lost to PPM from one that the code-stream never
      // supplied.
      tlm_seen = true;
    } else if (code == kMarkerCOM) {
      keep_comment();
    } else {
      // The answer is ignored, so a segment that nothing accepts is passed over without an error.
      siz->dispatch_marker_segment(code, marker->length(), marker->body(), -1, 0);
    }
  }
  // False when the input ran out before any tile-part.
  sot_in_marker = marker->code() == kMarkerSOT;
  finish_tlm(sot_in_marker, tlm_seen);
}

void codestream_state::keep_comment() {
  // The body opens with the two-byte registration value, and the text follows: a length of 7 means
  // five characters. A segment without text is dropped.
  const uint8_t* body = marker->body();
  // Registration value 1: Latin text; binary comments are dropped.
  if (marker->length() <= 2 || body[0] != 0 || body[1] != 1) return;
  comment_text* comment = j2k_check_made(new comment_text);
  // Appending at the tail keeps the comments in code-stream order. The new one is linked before
  // its text is set, so the destructor finds it even if that throws.
  if (last_comment) {
    last_comment->next = comment;
  } else {
    comments = comment;
  }
  last_comment = comment;
  comment->set(marker->length() - 2, body + 2);
}

void codestream_state::finish_tlm(bool ended_on_sot, bool tlm_seen) {
  if (!tlm) return;
  // PPM gathers packet headers in the order of the tile-parts, so tile-parts cannot be visited out
  // of order and the index is given up. Without TLM segments this happens silently.
  if (ppm_markers) {
    delete tlm;
    tlm = nullptr;
    if (tlm_seen) {
      report_core_warning(
          "Dynamic indexing of tile-parts, whether by TLM (tile-part length) marker segments or "
          "otherwise, cannot be used by the current implementation when PPM (packed packet "
          "header) marker segments are also used.");
    }
    return;
  }
  // Addresses count from the first SOT (its marker and segment just read);
  // a header that ends without one has no tile-part to index.
  if (!ended_on_sot) return;
  // The 12 bytes are the SOT marker (2) and its segment (10): with 112 bytes read, the first
  // tile-part starts at 100.
  tlm->translate(in->get_bytes_read() - 12, tile_count(), tile_refs);
  // Tiles seek their own tile-parts only when every tile has an address.
  seek_tile_parts = true;
  for (int n = 0; n < tile_count(); ++n) {
    if (!tile_refs[n].first) seek_tile_parts = false;
  }
}
