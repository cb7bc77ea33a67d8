#pragma once

#include <functional>
#include <memory>
#include <string>

#include "plugin/np_interface.h"

namespace vx {

// What an instance asks of its panel window (CPluginView): the toolkit side lives behind it,
// so the instance and the callbacks run and are tested without a display.
class PluginPanel {
 public:
  // Destroying the panel ends any run at once: device reset and closed, file closed.
  virtual ~PluginPanel() = default;
  // Lets go of the browser window attached before, then takes over `window` (runs the panel's
  // start-up the first time); a null window or an empty window handle only detaches.
  virtual void Attach(const NpWindow* window) = 0;
  // The browser's local copy of the instance's file: shows its total time and, with
  // `autoPlay`, plays it.
  virtual void OpenFile(const std::string& path, bool autoPlay) = 0;
};

// Makes an instance's panel; null when it cannot be made.
using PluginPanelFactory = std::function<std::unique_ptr<PluginPanel>()>;

}  // namespace vx
