#pragma once

#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

#include "plugin/host/embed_parser.h"
#include "plugin/host/plugin_library.h"

namespace vx {

// One embedded element on the page: the window the plug-in draws in, the instance record and
// the arguments handed to it (kept for the instance's life, as a browser keeps them).
struct EmbedSite {
  EmbedElement element;
  std::string cachedFile;  // the local copy of the source; empty when there is none
  wxWindow* window = nullptr;
  // A 1 × 1 window in the site's corner with an X window of its own, whose id the plug-in
  // gets. On GTK 3 wx windows inside a window made an X window of its own are not painted,
  // so the site itself stays drawn by the toolkit and the anchor names it.
  wxWindow* anchor = nullptr;
  NpInstance instance{};
  NpWindow npWindow{};
  bool created = false;
};

// The host's window: one plug-in window per embed, of its size, top to bottom, and a status
// line. Closing it destroys every instance first.
class HostFrame final : public wxFrame {
 public:
  HostFrame(const std::string& title, PluginLibrary& library, std::vector<EmbedSite> sites);

  // Creates the instances in their windows and hands each its file (new stream, as file,
  // destroy stream). The frame must be shown first: the windows need their X ids.
  void StartInstances();
  // Destroys every instance still alive.
  void DestroyInstances();

 private:
  void OnCloseWindow(wxCloseEvent& event);

  PluginLibrary& library_;
  std::vector<EmbedSite> sites_;
};

}  // namespace vx
