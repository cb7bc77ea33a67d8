/*
 * Loads the encoder's embedded string table and bitmaps, and reads the About button's place, all
 * looked up through vxencode_res::FindResource.
 */
#include "encoder/app/encoder_resources.h"

namespace vx::vxencode {

StringTable LoadEncoderStrings() {
  return LoadStringTable(vxencode_res::FindResource);
}

ControlPlace AboutButtonPlace(const StringTable& strings) {
  // These defaults stay unless ReadControlPlace takes values from the strings starting at 3.
  ControlPlace place{10, 10, 131, 50};
  ReadControlPlace(strings, 3, place);
  return place;
}

bool LoadEncoderBitmaps(EncoderBitmaps& bitmaps) {
  bitmaps.about = LoadLogoFaces(vxencode_res::FindResource, "ABOUTU");
  bitmaps.icon = LoadBitmap(vxencode_res::FindResource, "vxencode");
  return bitmaps.about.IsOk() && bitmaps.icon.IsOk();
}

}  // namespace vx::vxencode
