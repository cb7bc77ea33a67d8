#pragma once

#include <string>

#include "plugin/np_interface.h"

namespace vx {

// The browser's side of a loaded plug-in library: dlopen, the entry points, the two function
// tables. The browser's services are the few a page of embedded speech needs: memory, the
// status line, the version (in the table); the URL calls answer that they are not supported.
class PluginLibrary {
 public:
  PluginLibrary() = default;
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;
  // NP_Shutdown, then the library is unloaded.
  ~PluginLibrary();

  // Loads the library and runs NP_GetEntryPoints and NP_Initialize; on failure `error` says
  // why.
  bool Load(const std::string& path, std::string& error);

  const NpPluginFunctions& Functions() const { return plugin_; }
  // The registration's first line: MIME type and extensions ("vxs,cht").
  const std::string& MimeType() const { return mimeType_; }
  const std::string& Extensions() const { return extensions_; }

 private:
  void* handle_ = nullptr;
  NpShutdownFn shutdown_ = nullptr;
  NpPluginFunctions plugin_{};
  NpBrowserFunctions browser_{};
  std::string mimeType_;
  std::string extensions_;
};

// Where the browser's status line goes; none drops it.
using StatusSink = void (*)(const char* text);
void SetStatusSink(StatusSink sink);

}  // namespace vx
