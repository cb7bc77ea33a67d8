#pragma once

#include <unordered_map>

#include "platform/prompter.h"
#include "plugin/np_interface.h"
#include "plugin/plugin_panel.h"

namespace vx {

class CNetscapePlugin;

// The plug-in library as the browser sees it: the entry points, the remembered function
// tables and the instance callbacks. Instances are allocated with the browser's memory
// functions; an instance record whose data is not one of this module's live instances
// (never created, already destroyed, or another plug-in's) is answered as one without data
// and never touched.
//
// The callbacks in the plug-in function table are plain functions, so they reach the module
// through the one current module (SetCurrentModule); all of it runs on the browser's
// user-interface thread.
class PluginModule {
 public:
  PluginModule(Prompter& prompter, PluginPanelFactory createPanel);
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;
  // Instances the browser left behind are destroyed.
  ~PluginModule();

  // 3 without a table; otherwise fills it with the instance callbacks and version 0.9 and
  // remembers it.
  NpAnswer GetEntryPoints(NpPluginFunctions* functions);
  // 3 without a table, 8 for a major version other than 0; from minor version 9 on, the
  // remembered plug-in table gets a URL-notification entry (doing nothing) and no Java class.
  NpAnswer Initialize(NpBrowserFunctions* functions);
  // Forgets the browser's table.
  NpAnswer Shutdown();

  NpAnswer NewInstance(NpInstance* instance, uint16_t mode, int16_t argc, char* argn[],
                       char* argv[]);
  NpAnswer Destroy(NpInstance* instance, NpSavedData** save);
  NpAnswer SetWindow(NpInstance* instance, NpWindow* window);
  NpAnswer NewStream(NpInstance* instance, uint16_t* streamType);
  NpAnswer DestroyStream(NpInstance* instance);
  void StreamAsFile(NpInstance* instance, const char* fileName);
  int32_t WriteReady(NpInstance* instance);
  void Print(NpInstance* instance, NpPrint* print);

  // The instance's own data, or null when the record is missing or holds none of ours.
  CNetscapePlugin* PluginOf(const NpInstance* instance) const;
  size_t InstanceCount() const { return instances_.size(); }

 private:
  // Runs an instance's destructor and gives its memory back to the browser.
  void Free(CNetscapePlugin* plugin);

  Prompter& prompter_;
  PluginPanelFactory createPanel_;
  NpPluginFunctions* pluginFunctions_ = nullptr;
  NpBrowserFunctions* browserFunctions_ = nullptr;
  // Live instances, with the free function of the browser that allocated each.
  std::unordered_map<CNetscapePlugin*, NpMemFreeFn> instances_;
};

// The module the table's callbacks use; null leaves them answering as for a missing instance.
void SetCurrentModule(PluginModule* module);
PluginModule* CurrentModule();

// The browser's version of the interface from its table: major and minor.
struct NpVersion {
  int major = 0;
  int minor = 0;
};
NpVersion BrowserVersion(const NpBrowserFunctions& functions);

// The library's registration: the MIME description line and the value query's answers.
const char* PluginMimeDescription();
NpAnswer PluginGetValue(NpVariable variable, void* value);

}  // namespace vx
