/*
 * Binds the generic loaders to the player's embedded resources, and supplies the player's own
 * resource names for the panel bitmaps.
 */
#include "player/app/panel_resources.h"

namespace vx {

StringTable LoadPlayerStrings() {
  return LoadStringTable(vocrix_res::FindResource);
}

wxBitmap LoadPlayerBitmap(std::string_view name) {
  return LoadBitmap(vocrix_res::FindResource, name);
}

bool LoadPanelBitmaps(PanelBitmaps& bitmaps) {
  constexpr PanelBitmapNames kNames{
      "125", "126", {"135", "137", "138", "139", "140", "141", "142", "143"}};
  return LoadPanelBitmaps(vocrix_res::FindResource, kNames, bitmaps);
}

}  // namespace vx
