#pragma once

#include <wx/gdicmn.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "ui/places.h"
#include "ui/resources.h"

namespace vx::vxencode {

namespace vxencode_res {
// The file encoder's resource files compiled into the program, found by file name.
std::span<const uint8_t> FindResource(std::string_view name);
}  // namespace vxencode_res

// The title of the file list window and of the program's message boxes (string 57344).
inline constexpr const char* kDefaultEncoderTitle = "Vocrix FileEncoder for Windows95/NT";

struct EncoderBitmaps {
  ButtonFaces about;  // "ABOUTU", the file list window's About button
  wxBitmap icon;      // the program's icon, shown in the About window
};

// The embedded string table, the About button's place (strings 3 to 6) and the bitmaps.
StringTable LoadEncoderStrings();
ControlPlace AboutButtonPlace(const StringTable& strings);
// False when a bitmap is missing or cannot be decoded.
bool LoadEncoderBitmaps(EncoderBitmaps& bitmaps);

// The windows are laid out in dialog units, turned into pixels as the old system font turns
// them (a base unit of 6 x 13 pixels: x * 6 / 4, y * 13 / 8), so every window has the same
// pixel size whatever font the desktop uses.
inline int DluX(int x) {
  return x * 6 / 4;
}
inline int DluY(int y) {
  return y * 13 / 8;
}
inline wxPoint DluPoint(int x, int y) {
  return {DluX(x), DluY(y)};
}
inline wxSize DluSize(int width, int height) {
  return {DluX(width), DluY(height)};
}

}  // namespace vx::vxencode
