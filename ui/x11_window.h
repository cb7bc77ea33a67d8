#pragma once

class wxWindow;

namespace vx {

// The X11 window id of a wx window: what a browser hands a plug-in as its window. With
// `makeNative` the window is first given an X window of its own (toolkit windows may be drawn
// inside their parent's); without it, a window that has none answers 0. 0 too where the
// toolkit does not run on X11.
unsigned long X11WindowId(wxWindow* window, bool makeNative);

// The wx window of this process whose X11 window id is `id`, or null.
wxWindow* FindWindowByX11Id(unsigned long id);

}  // namespace vx
