#pragma once

#include <memory>
#include <string>

#include "player/app/panel_bitmaps.h"
#include "player/app/panel_layout.h"
#include "player/app/path_atoms.h"
#include "player/app/vocrix_doc.h"
#include "player/app/vocrix_view.h"
#include "plugin/plugin_panel.h"
#include "ui/about_dialog.h"

class wxFrame;

namespace vx {

// What every instance's panel is drawn from, read once by the library.
struct PluginResources {
  StringTable strings;
  PanelLayout layout;
  PanelBitmaps bitmaps;
  wxBitmap aboutPicture;  // the About box's picture, 32 × 32
};

// Reads the plug-in's string table (54000, 54500 … 54569), its layout and its bitmaps
// (16000 … 16009 and the buttons' faces); false when a bitmap is missing.
bool LoadPluginResources(PluginResources& resources);

// The instance's panel window: the player's control panel and playback engine (CVocrixView)
// in the window the browser gives the instance. The browser runs in this process on the same
// toolkit, so the X window id names one of its wx windows, an anchor in the instance's area:
// the panel becomes a child of that area. Letting go of the window parks the panel in a
// hidden frame, so a later window shows the same panel and its run.
class CPluginView final : public PluginPanel {
 public:
  CPluginView(PlaybackServices services, const PluginResources& resources);
  // Ends any run at once (see PlaybackEngine::DisposeAfterRun) and frees the windows.
  ~CPluginView() override;

  void Attach(const NpWindow* window) override;
  void OpenFile(const std::string& path, bool autoPlay) override;

  CVocrixView* View() const { return view_; }

 private:
  void OnMessage(const Message& message);
  void ShowAbout();
  void LetGo();

  PlaybackServices services_;
  const PluginResources& resources_;
  TargetId target_ = kNoTarget;
  CVocrixDoc path_;  // the local file name the browser handed over
  PathAtoms atoms_;  // the panel's open-named-file, never posted here
  wxFrame* parking_ = nullptr;
  wxWindow* attached_ = nullptr;  // the browser's window the panel is in
  CVocrixView* view_ = nullptr;
  AboutDialog* about_ = nullptr;
  bool initialised_ = false;
};

}  // namespace vx
