/*
 * Holds one Xlib connection for its lifetime and drives the X server through it. Viewable walks
 * the whole window tree from the root through Collect, and Windows filters that list by title.
 * Close, Click and Key send events to a window id taken from that list: Close sends a
 * window-manager-style close request, while Click and Key send XTEST input at root coordinates.
 * Capture copies a window's pixels into a wxImage. Only the destructor checks the connection, so
 * callers test Ok before using the other methods.
 */
#include "testsupport/x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace vx::testing {
namespace {

// The header keeps the Display as void* so that it need not include Xlib; each call casts it back
// here.
Display* Dpy(void* display) {
  return static_cast<Display*>(display);
}

}  // namespace

// A null name opens the display named by the DISPLAY environment variable; on failure display_
// stays null and Ok returns false.
XScreen::XScreen() : display_(XOpenDisplay(nullptr)) {}

XScreen::~XScreen() {
  if (display_ != nullptr) XCloseDisplay(Dpy(display_));
}

std::vector<XScreen::Shown> XScreen::Viewable() {
  std::vector<Shown> found;
  Collect(DefaultRootWindow(Dpy(display_)), found);
  return found;
}

std::vector<XScreen::WindowId> XScreen::Windows(const std::string& title) {
  std::vector<WindowId> found;
  for (const Shown& shown : Viewable())
    if (shown.title == title) found.push_back(shown.id);
  return found;
}

void XScreen::Close(WindowId window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  // The WM_PROTOCOLS message with WM_DELETE_WINDOW in data.l[0] is the close request a window
  // manager sends; format 32 makes the data read as longs.
  event.xclient.message_type = XInternAtom(Dpy(display_), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] =
      static_cast<long>(XInternAtom(Dpy(display_), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(Dpy(display_), window, False, NoEventMask, &event);
  // Nothing waits for a reply, so without the flush the event would stay in Xlib's output buffer.
  XFlush(Dpy(display_));
}

void XScreen::Click(WindowId window, int x, int y) {
  Display* display = Dpy(display_);
  int rootX = 0, rootY = 0;
  Window child = 0;
  // XTest motion on screen -1 takes root coordinates, so the window-relative point is translated
  // first.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XFlush(display);
  // Press and release in separate turns of the program's event loop.
  XSync(display, False);
  // The last argument is a delay in milliseconds before the server performs the release.
  XTestFakeButtonEvent(display, 1, False, 50);
  XFlush(display);
}

void XScreen::Key(WindowId window, const std::string& keysym, bool alt) {
  Display* display = Dpy(display_);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  int rootX = 0, rootY = 0;
  Window child = 0;
  // The pointer is moved to the window's centre so that the window has the keyboard before any key
  // is sent.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), attributes.width / 2,
                        attributes.height / 2, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
  XSync(display, False);
  const KeyCode altCode = XKeysymToKeycode(display, XK_Alt_L);
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym.c_str()));
  // Alt goes down before the key and comes up after it, so the key is seen with Alt held.
  if (alt) XTestFakeKeyEvent(display, altCode, True, 50);
  XTestFakeKeyEvent(display, code, True, 50);
  XSync(display, False);
  XTestFakeKeyEvent(display, code, False, 50);
  if (alt) XTestFakeKeyEvent(display, altCode, False, 50);
  XFlush(display);
}

wxImage XScreen::Capture(WindowId window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(Dpy(display_), window, &attributes);
  wxImage image(attributes.width, attributes.height);
  XImage* shot = XGetImage(Dpy(display_), window, 0, 0, attributes.width, attributes.height,
                           AllPlanes, ZPixmap);
  // If XGetImage fails, a blank image of the window's size is returned.
  if (shot == nullptr) return image;
  for (int y = 0; y < attributes.height; ++y)
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long p = XGetPixel(shot, x, y);
      // Assumes 8 bits per channel at bits 16, 8 and 0; for example, 0xFF8000 becomes red 255,
      // green 128, blue 0.
      image.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
  XDestroyImage(shot);
  return image;
}

// Depth-first and parents before children. Windows without a name are still descended into, so
// titled windows under untitled parents are found. XFree releases both the name and the children
// array.
void XScreen::Collect(WindowId window, std::vector<Shown>& found) {
  char* name = nullptr;
  if (XFetchName(Dpy(display_), window, &name) && name != nullptr) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(Dpy(display_), window, &attributes) &&
        attributes.map_state == IsViewable)
      found.push_back({window, name, attributes.width, attributes.height});
    XFree(name);
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(Dpy(display_), window, &root, &parent, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) Collect(children[i], found);
  if (children != nullptr) XFree(children);
}

}  // namespace vx::testing
