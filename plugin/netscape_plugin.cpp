/*
 * One plug-in instance keeps its parameters and makes its panel through the factory at the first
 * SetWindow. A file streamed before any panel exists is kept, then opened by a later SetWindow
 * whose window carries an X window, with the "AutoPlay" parameter deciding playback.
 */
#include "plugin/netscape_plugin.h"

namespace vx {

CNetscapePlugin::CNetscapePlugin(uint16_t mode, ParameterTable parameters, int browserMinorVersion,
                                 Prompter& prompter, PluginPanelFactory createPanel)
    : mode_(mode),
      parameters_(std::move(parameters)),
      browserMinorVersion_(browserMinorVersion),
      prompter_(prompter),
      createPanel_(std::move(createPanel)) {}

NpAnswer CNetscapePlugin::Destroy() {
  return kNpOk;
}

NpAnswer CNetscapePlugin::SetWindow(const NpWindow* window) {
  if (!panel_) {
    if (createPanel_) panel_ = createPanel_();
    if (!panel_) {
      prompter_.MessageBox("CNetscapePlugin::SetWindow() Out of Memory CreatePluginView()",
                           kPluginCaption);
      return kNpOutOfMemory;
    }
  }
  panel_->Attach(window);
  // The pending file waits while the window or its X window is null; it is moved out and cleared
  // first, so StreamAsFile opens it on the panel instead of storing it again.
  if (pendingFile_ && window != nullptr && window->window != nullptr) {
    const std::string path = std::move(*pendingFile_);
    pendingFile_.reset();
    StreamAsFile(path.c_str());
  }
  return kNpOk;
}

void CNetscapePlugin::StreamAsFile(const char* fileName) {
  const std::string path = fileName != nullptr ? fileName : "";
  if (!panel_) {
    pendingFile_ = path;
    return;
  }
  panel_->OpenFile(path, parameters_.FindBool("AutoPlay", false));
}

void CNetscapePlugin::Print(NpPrint& print) {
  // Zero leaves full-page printing to the browser; an embedded print is left untouched.
  if (print.mode == kNpFullPage) print.print.fullPrint.pluginPrinted = 0;
}

}  // namespace vx
