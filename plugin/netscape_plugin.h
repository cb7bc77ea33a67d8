#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/prompter.h"
#include "plugin/np_interface.h"
#include "plugin/parameter_table.h"
#include "plugin/plugin_panel.h"

namespace vx {

// Caption of every message box of the instance callbacks.
inline constexpr const char* kPluginCaption = "Vocrix Plug-in";

// One plug-in instance: the embedding element's parameters and the panel, made when the
// browser first gives a window.
class CNetscapePlugin {
 public:
  CNetscapePlugin(uint16_t mode, ParameterTable parameters, int browserMinorVersion,
                  Prompter& prompter, PluginPanelFactory createPanel);
  CNetscapePlugin(const CNetscapePlugin&) = delete;
  CNetscapePlugin& operator=(const CNetscapePlugin&) = delete;

  // Saves nothing for the browser; answers 0.
  NpAnswer Destroy();
  // Makes the panel at the first window (5 when it cannot be made), then attaches it.
  NpAnswer SetWindow(const NpWindow* window);
  // The browser's saved copy of the file: opened on the panel with "AutoPlay" (default off).
  // A file that arrives before any window is opened once the panel exists.
  void StreamAsFile(const char* fileName);
  // Full-page printing is left to the browser; the instance's part of a page prints nothing.
  void Print(NpPrint& print);

  uint16_t Mode() const { return mode_; }
  int BrowserMinorVersion() const { return browserMinorVersion_; }
  const ParameterTable& Parameters() const { return parameters_; }
  bool HasPanel() const { return panel_ != nullptr; }

 private:
  uint16_t mode_;
  ParameterTable parameters_;
  int browserMinorVersion_;
  Prompter& prompter_;
  PluginPanelFactory createPanel_;
  std::unique_ptr<PluginPanel> panel_;
  std::optional<std::string> pendingFile_;
};

}  // namespace vx
