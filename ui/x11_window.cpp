#include "ui/x11_window.h"

#include <dlfcn.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace vx {
namespace {

// The GDK calls behind an X window id, looked up in the process: wx runs on GTK and GDK and
// has loaded them, but names none of them, and no GTK headers are installed to compile
// against.
struct GdkCalls {
  void* (*widgetWindow)(void*) = Find<void* (*)(void*)>("gtk_widget_get_window");
  int (*hasNative)(void*) = Find<int (*)(void*)>("gdk_window_has_native");
  int (*ensureNative)(void*) = Find<int (*)(void*)>("gdk_window_ensure_native");
  unsigned long (*xid)(void*) = Find<unsigned long (*)(void*)>("gdk_x11_window_get_xid");
  bool Ok() const { return widgetWindow && hasNative && ensureNative && xid; }

  template <typename Function>
  static Function Find(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
  }
};

const GdkCalls& Gdk() {
  static const GdkCalls calls;
  return calls;
}

wxWindow* FindIn(wxWindow* window, unsigned long id) {
  if (X11WindowId(window, false) == id) return window;
  for (wxWindow* child : window->GetChildren()) {
    if (wxWindow* found = FindIn(child, id)) return found;
  }
  return nullptr;
}

}  // namespace

unsigned long X11WindowId(wxWindow* window, bool makeNative) {
  const GdkCalls& gdk = Gdk();
  if (!gdk.Ok() || window == nullptr || window->GetHandle() == nullptr) return 0;
  void* gdkWindow = gdk.widgetWindow(window->GetHandle());
  if (gdkWindow == nullptr) return 0;
  if (makeNative ? gdk.ensureNative(gdkWindow) == 0 : gdk.hasNative(gdkWindow) == 0) return 0;
  return gdk.xid(gdkWindow);
}

wxWindow* FindWindowByX11Id(unsigned long id) {
  if (id == 0) return nullptr;
  for (wxWindow* top : wxTopLevelWindows) {
    if (wxWindow* found = FindIn(top, id)) return found;
  }
  return nullptr;
}

}  // namespace vx
