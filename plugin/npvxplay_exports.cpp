// The library's exported functions: the three entry points, the registration queries and the
// Java run-time glue. Everything else in the library is hidden.

#include <wx/image.h>

#include <memory>

#include "audio/alsa_wave_api.h"
#include "io/file_stream.h"
#include "platform/clock.h"
#include "platform/wx/wx_prompter.h"
#include "platform/wx/wx_queue_backend.h"
#include "plugin/netscape_plugin.h"
#include "plugin/plugin_module.h"
#include "plugin/plugin_view.h"

#define VX_EXPORT extern "C" __attribute__((visibility("default")))

namespace vx {
namespace {

// What the instances share: the message queue on the browser's wx loop, message boxes, the
// clock, files, the sound card and the resources; the module (and with it every instance)
// ends first.
struct Library {
  WxPrompter prompter{kPluginCaption};
  std::unique_ptr<MessageQueue> queue = MakeWxMessageQueue();
  RealClock clock;
  PosixFileOpener files;
  AlsaWaveApi waveApi{*queue};
  PluginResources resources;
  bool resourcesRead = false;
  PluginModule module{prompter, [this] { return MakePanel(); }};

  std::unique_ptr<PluginPanel> MakePanel() {
    if (!resourcesRead) {
      wxInitAllImageHandlers();
      if (!LoadPluginResources(resources)) return nullptr;
      resourcesRead = true;
    }
    return std::make_unique<CPluginView>(PlaybackServices{*queue, prompter, clock, files, waveApi},
                                         resources);
  }
};

// Made by the first entry point the browser calls, ended by NP_Shutdown.
std::unique_ptr<Library> library;

PluginModule& Module() {
  if (!library) {
    library = std::make_unique<Library>();
    SetCurrentModule(&library->module);
  }
  return library->module;
}

}  // namespace
}  // namespace vx

VX_EXPORT vx::NpAnswer NP_GetEntryPoints(vx::NpPluginFunctions* functions) {
  return vx::Module().GetEntryPoints(functions);
}

VX_EXPORT vx::NpAnswer NP_Initialize(vx::NpBrowserFunctions* functions) {
  return vx::Module().Initialize(functions);
}

VX_EXPORT vx::NpAnswer NP_Shutdown() {
  if (vx::library) {
    vx::library->module.Shutdown();
    // Instances the browser left behind end with the module.
    vx::library.reset();
  }
  return vx::kNpOk;
}

VX_EXPORT const char* NP_GetMIMEDescription() {
  return vx::PluginMimeDescription();
}

VX_EXPORT vx::NpAnswer NP_GetValue(void*, vx::NpVariable variable, void* value) {
  return vx::PluginGetValue(variable, value);
}

// The Java run-time glue for the class netscape/plugin/Plugin and java/lang/Object. The
// plug-in declares no Java class, so the browser never asks for them: the class lookups
// answer none and the releases do nothing.
VX_EXPORT void* use_netscape_plugin_Plugin(void*) {
  return nullptr;
}
VX_EXPORT void unuse_netscape_plugin_Plugin(void*) {}
VX_EXPORT void* use_java_lang_Object(void*) {
  return nullptr;
}
VX_EXPORT void unuse_java_lang_Object(void*) {}
