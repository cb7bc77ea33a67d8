/*
 * Loads the panel's bitmaps through a resource finder: button and logo faces under fixed names,
 * and the volume and animation bitmaps under the names the program supplies.
 */
#include "player/app/panel_bitmaps.h"

namespace vx {

bool LoadPanelBitmaps(ResourceFinder find, const PanelBitmapNames& names, PanelBitmaps& bitmaps) {
  bitmaps.exit = LoadButtonFaces(find, "EXIT");
  bitmaps.stop = LoadButtonFaces(find, "STOP");
  bitmaps.play = LoadButtonFaces(find, "PLAY");
  bitmaps.logo = LoadLogoFaces(find, "LOGOU");
  bitmaps.volumeBackground = LoadBitmap(find, names.volumeBackground);
  bitmaps.volumeKnob = LoadBitmap(find, names.volumeKnob);
  bool ok = bitmaps.exit.IsOk() && bitmaps.stop.IsOk() && bitmaps.play.IsOk() &&
            bitmaps.logo.IsOk() && bitmaps.volumeBackground.IsOk() && bitmaps.volumeKnob.IsOk();
  // Every frame is loaded even after a failure, because the load comes before the && test. ok only
  // records whether all are valid.
  for (size_t i = 0; i < bitmaps.animation.size(); ++i) {
    bitmaps.animation[i] = LoadBitmap(find, names.animation[i]);
    ok = ok && bitmaps.animation[i].IsOk();
  }
  return ok;
}

}  // namespace vx
