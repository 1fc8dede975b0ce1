/*
 * Answers queries about a tile by following one pointer per handle into records that live
 * elsewhere. A caller goes down from the tile to a component, to its highest apparent resolution,
 * to the lower ones in turn and to their subbands. A component or band index out of range gives an
 * empty handle, while the accessors themselves need a handle that holds a record. Handles taken
 * from a tile must not be used once it is closed, since closing can destroy the records.
 */
#include "jpeg2000/codestream/tile_handles.h"

#include "jpeg2000/codestream/codestream_state.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/codestream/tile_component.h"
#include "jpeg2000/codestream/tile_state.h"

void tile_handle::close() {
  // Closing a finished tile deletes it, so the pointer is dropped straight after and not read
  // again.
  if (tile_ && tile_->is_open) tile_->close();
  tile_ = nullptr;
}

bool tile_handle::get_ycc() const {
  // The transform mixes components 0 to 2, so it counts only when all three are in the apparent
  // range.
  return tile_->first_apparent_component == 0 && tile_->num_apparent_components >= 3 && tile_->ycc;
}

tile_component_handle tile_handle::access_component(int component) const {
  if (component < 0 || component >= tile_->num_apparent_components) return tile_component_handle();
  // With first apparent component 1, index 1 here means component 2 of the tile.
  return tile_component_handle(&tile_->components[tile_->first_apparent_component + component]);
}

int tile_handle::get_num_components() const { return tile_->num_apparent_components; }

RegionDims tile_handle::get_region() const { return tile_->apparent_region; }

bool tile_component_handle::get_reversible() const { return component_->coding.reversible; }

int tile_component_handle::get_bit_depth(bool internal) const {
  return component_->coding.precision + (internal ? component_->extra_precision : 0);
}

resolution_handle tile_component_handle::access_resolution() const {
  if (component_->apparent_levels < 0) {
    report_core_error(
        "Attempting to access a non-existent resolution level within some tile-component.  "
        "Problem caused by trying to discard more resolution levels than the number of DWT "
        "levels used to compress a tile-component.");
  }
  return resolution_handle(&component_->resolutions[component_->apparent_levels]);
}

resolution_handle resolution_handle::access_next() const {
  if (resolution_->level == 0) return resolution_handle();
  // Resolutions lie in one array indexed by level, so the next lower one is the element before.
  return resolution_handle(resolution_ - 1);
}

int resolution_handle::get_res_level() const { return resolution_->level; }

int resolution_handle::get_dwt_level() const { return resolution_->dwt_level; }

RegionDims resolution_handle::get_region() const { return resolution_->apparent_region; }

subband_handle resolution_handle::access_subband(int band) const {
  if (band < resolution_->first_band || band > resolution_->last_band) return subband_handle();
  return subband_handle(&resolution_->bands[band]);
}

bool resolution_handle::get_reversible() const { return resolution_->component->coding.reversible; }

int resolution_handle::get_kernel_id() const { return resolution_->component->kernel_id; }

int subband_handle::get_K_max() const { return band_->quantisation.k_max; }

int subband_handle::get_K_max_prime() const { return band_->quantisation.k_max_plus_roi; }

bool subband_handle::get_reversible() const {
  return band_->resolution->component->coding.reversible;
}

float subband_handle::get_delta() const {
  return get_reversible() ? 0.0f : band_->quantisation.delta;
}

RegionDims subband_handle::get_band_region() const { return band_->apparent_region; }

RegionDims subband_handle::get_block_partition() const { return band_->block_partition; }

void subband_handle::get_valid_blocks(RegionDims& indices, RegionCoords& block_size) const {
  indices = band_->apparent_blocks;
  block_size = band_->block_partition.size;
  // The clip is to the whole band, not its apparent part: 64x64 blocks in a band 40 high and 200
  // wide give 40x64.
  if (block_size.y > band_->region.size.y) block_size.y = band_->region.size.y;
  if (block_size.x > band_->region.size.x) block_size.x = band_->region.size.x;
}
