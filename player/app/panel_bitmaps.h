#pragma once

#include <wx/bitmap.h>

#include <array>
#include <string_view>

#include "ui/resources.h"

namespace vx {

// The control panel's bitmaps, each with the size it was delivered in.
struct PanelBitmaps {
  ButtonFaces logo, exit, stop, play;
  wxBitmap volumeBackground;          // the player's 125
  wxBitmap volumeKnob;                // 126
  std::array<wxBitmap, 8> animation;  // 135, 137, 138 … 143
};

// The resource names of a program's panel bitmaps (the buttons' faces are named alike in
// every program).
struct PanelBitmapNames {
  std::string_view volumeBackground;
  std::string_view volumeKnob;
  std::array<std::string_view, 8> animation;
};

// All of the panel's bitmaps from a program's resources; false when one is missing or cannot
// be decoded.
bool LoadPanelBitmaps(ResourceFinder find, const PanelBitmapNames& names, PanelBitmaps& bitmaps);

}  // namespace vx
