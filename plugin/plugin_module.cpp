/*
 * Connects the browser's plug-in interface to one PluginModule. GetEntryPoints fills the plug-in
 * table with plain functions that forward through the file-level current-module pointer, and
 * Initialize later patches that remembered table for newer browsers. Each instance is built with
 * placement new in memory from the browser's memAlloc and recorded with that browser's memFree.
 * PluginOf can therefore reject any record whose data is not in the live set, and Free can release
 * an instance even after Shutdown has forgotten the browser table. GetEntryPoints has to run
 * before Initialize for the notification entry to be installed.
 */
#include "plugin/plugin_module.h"

#include <new>

#include "plugin/netscape_plugin.h"

namespace vx {
namespace {

// Read by every table entry; set by SetCurrentModule and cleared by the module's destructor only
// while it points at that module.
PluginModule* currentModule = nullptr;

// The registration strings the browser reads from the library.
constexpr const char* kMimeDescription = "audio/x-vocrix:vxs,cht:Vocrix (*.vxs;*.cht)";
constexpr const char* kProductName = "Vocrix Plug-in Dynamic Link Library";
constexpr const char* kFileDescription = "NPVXPLAY DLL";

// The table's entries: each forwards to the current module; without one the instance is
// answered as missing.
NpAnswer NewInstanceEntry(const char*, NpInstance* instance, uint16_t mode, int16_t argc,
                          char* argn[], char* argv[], NpSavedData*) {
  return currentModule != nullptr ? currentModule->NewInstance(instance, mode, argc, argn, argv)
                                  : kNpInvalidInstance;
}
NpAnswer DestroyEntry(NpInstance* instance, NpSavedData** save) {
  return currentModule != nullptr ? currentModule->Destroy(instance, save) : kNpInvalidInstance;
}
NpAnswer SetWindowEntry(NpInstance* instance, NpWindow* window) {
  return currentModule != nullptr ? currentModule->SetWindow(instance, window) : kNpInvalidInstance;
}
NpAnswer NewStreamEntry(NpInstance* instance, const char*, NpStream*, uint8_t,
                        uint16_t* streamType) {
  return currentModule != nullptr ? currentModule->NewStream(instance, streamType)
                                  : kNpInvalidInstance;
}
NpAnswer DestroyStreamEntry(NpInstance* instance, NpStream*, NpReason) {
  return currentModule != nullptr ? currentModule->DestroyStream(instance) : kNpInvalidInstance;
}
void StreamAsFileEntry(NpInstance* instance, NpStream*, const char* fileName) {
  if (currentModule != nullptr) currentModule->StreamAsFile(instance, fileName);
}
int32_t WriteReadyEntry(NpInstance* instance, NpStream*) {
  return currentModule != nullptr ? currentModule->WriteReady(instance) : -1;
}
int32_t WriteEntry(NpInstance* instance, NpStream*, int32_t, int32_t, void*) {
  // No data is ever taken by writes: the file arrives whole, by name.
  return currentModule != nullptr ? currentModule->WriteReady(instance) : -1;
}
void PrintEntry(NpInstance* instance, NpPrint* print) {
  if (currentModule != nullptr) currentModule->Print(instance, print);
}
// Initialize installs this for newer browsers; notifications are ignored.
void UrlNotifyEntry(NpInstance*, const char*, NpReason, void*) {}

}  // namespace

void SetCurrentModule(PluginModule* module) {
  currentModule = module;
}

PluginModule* CurrentModule() {
  return currentModule;
}

NpVersion BrowserVersion(const NpBrowserFunctions& functions) {
  // The high byte is the major version and the low byte the minor: 0x0009 gives 0.9, and 0x010A
  // gives 1.10.
  return NpVersion{functions.version >> 8, functions.version & 0xFF};
}

const char* PluginMimeDescription() {
  return kMimeDescription;
}

NpAnswer PluginGetValue(NpVariable variable, void* value) {
  // The answer is written through value as a const char*, so a null destination is rejected before
  // the switch.
  if (value == nullptr) return kNpInvalidParameter;
  switch (variable) {
    case NpVariable::kNameString:
      *static_cast<const char**>(value) = kProductName;
      return kNpOk;
    case NpVariable::kDescriptionString:
      *static_cast<const char**>(value) = kFileDescription;
      return kNpOk;
  }
  return kNpInvalidParameter;
}

PluginModule::PluginModule(Prompter& prompter, PluginPanelFactory createPanel)
    : prompter_(prompter), createPanel_(std::move(createPanel)) {}

PluginModule::~PluginModule() {
  while (!instances_.empty()) Free(instances_.begin()->first);
  // Leaves a different module's registration alone.
  if (currentModule == this) currentModule = nullptr;
}

NpAnswer PluginModule::GetEntryPoints(NpPluginFunctions* functions) {
  if (functions == nullptr) return kNpInvalidFunctionTable;
  functions->version = (kNpVersionMajor << 8) | kNpVersionMinor;
  functions->newInstance = NewInstanceEntry;
  functions->destroy = DestroyEntry;
  functions->setWindow = SetWindowEntry;
  functions->newStream = NewStreamEntry;
  functions->destroyStream = DestroyStreamEntry;
  functions->streamAsFile = StreamAsFileEntry;
  functions->writeReady = WriteReadyEntry;
  functions->write = WriteEntry;
  functions->print = PrintEntry;
  functions->handleEvent = nullptr;
  // Kept so that Initialize can add entries to the same table afterwards.
  pluginFunctions_ = functions;
  return kNpOk;
}

NpAnswer PluginModule::Initialize(NpBrowserFunctions* functions) {
  if (functions == nullptr) return kNpInvalidFunctionTable;
  browserFunctions_ = functions;
  const NpVersion version = BrowserVersion(*functions);
  if (version.major != kNpVersionMajor) return kNpIncompatibleVersion;
  // If GetEntryPoints has not run yet there is no remembered table, and these entries stay as the
  // browser left them.
  if (version.minor >= kNpMinorWithNotification && pluginFunctions_ != nullptr) {
    pluginFunctions_->urlNotify = UrlNotifyEntry;
    pluginFunctions_->javaClass = nullptr;
  }
  return kNpOk;
}

NpAnswer PluginModule::Shutdown() {
  browserFunctions_ = nullptr;
  return kNpOk;
}

CNetscapePlugin* PluginModule::PluginOf(const NpInstance* instance) const {
  if (instance == nullptr) return nullptr;
  // The cast does not read through the pointer; membership in instances_ decides, so stale,
  // foreign or null data is never dereferenced.
  auto* plugin = static_cast<CNetscapePlugin*>(instance->pluginData);
  return instances_.contains(plugin) ? plugin : nullptr;
}

NpAnswer PluginModule::NewInstance(NpInstance* instance, uint16_t mode, int16_t argc, char* argn[],
                                   char* argv[]) {
  if (instance == nullptr) return kNpInvalidInstance;
  // Instances live in the browser's memory: without its table there is none to take.
  if (browserFunctions_ == nullptr || browserFunctions_->memAlloc == nullptr ||
      browserFunctions_->memFree == nullptr) {
    return kNpGenericError;
  }
  void* memory = browserFunctions_->memAlloc(sizeof(CNetscapePlugin));
  if (memory == nullptr) return kNpOutOfMemory;
  // ParameterTable builds its own strings from argn and argv, skipping null names and treating a
  // negative argc as no attributes.
  auto* plugin = new (memory)
      CNetscapePlugin(mode, ParameterTable(argc, argn, argv),
                      BrowserVersion(*browserFunctions_).minor, prompter_, createPanel_);
  // Keeping this browser's memFree for each instance lets Free run after Shutdown has cleared
  // browserFunctions_.
  instances_.emplace(plugin, browserFunctions_->memFree);
  instance->pluginData = plugin;
  return kNpOk;
}

NpAnswer PluginModule::Destroy(NpInstance* instance, NpSavedData** save) {
  if (instance == nullptr) return kNpInvalidInstance;
  CNetscapePlugin* plugin = PluginOf(instance);
  if (plugin == nullptr) return kNpInvalidPlugin;
  // Nothing is ever saved for a later instance.
  if (save != nullptr) *save = nullptr;
  // The instance's answer is taken before its memory is given back, then returned after the record
  // is cleared.
  const NpAnswer answer = plugin->Destroy();
  Free(plugin);
  instance->pluginData = nullptr;
  return answer;
}

void PluginModule::Free(CNetscapePlugin* plugin) {
  // Precondition: plugin is live, because the found iterator is used without a check.
  const auto found = instances_.find(plugin);
  const NpMemFreeFn memFree = found->second;
  // The entry is erased before the destructor runs, so PluginOf no longer finds the instance while
  // it is torn down.
  instances_.erase(found);
  plugin->~CNetscapePlugin();
  // Memory goes back only after the destructor has finished with it.
  memFree(plugin);
}

NpAnswer PluginModule::SetWindow(NpInstance* instance, NpWindow* window) {
  // A missing record and a record without our data get different messages and answers:
  // kNpInvalidInstance and kNpInvalidPlugin.
  if (instance == nullptr) {
    prompter_.MessageBox("NPP_SetWindow() Instance Error!", kPluginCaption);
    return kNpInvalidInstance;
  }
  CNetscapePlugin* plugin = PluginOf(instance);
  if (plugin == nullptr) {
    prompter_.MessageBox("NPP_SetWindow() Data Error", kPluginCaption);
    return kNpInvalidPlugin;
  }
  return plugin->SetWindow(window);
}

NpAnswer PluginModule::NewStream(NpInstance* instance, uint16_t* streamType) {
  // PluginOf also covers a null instance; on either error streamType is left unwritten.
  if (PluginOf(instance) == nullptr) return kNpInvalidInstance;
  if (streamType == nullptr) return kNpInvalidParameter;
  *streamType = kNpStreamAsFileOnly;
  return kNpOk;
}

NpAnswer PluginModule::DestroyStream(NpInstance* instance) {
  if (instance == nullptr) {
    prompter_.MessageBox("NPP_DestroyStream() Instance Error!", kPluginCaption);
    return kNpInvalidInstance;
  }
  if (PluginOf(instance) == nullptr) {
    prompter_.MessageBox("NPP_DestroyStream() Data Error", kPluginCaption);
    return kNpInvalidPlugin;
  }
  // Nothing is kept per stream, so a known instance simply gets success.
  return kNpOk;
}

void PluginModule::StreamAsFile(NpInstance* instance, const char* fileName) {
  CNetscapePlugin* plugin = PluginOf(instance);
  if (plugin == nullptr) {
    prompter_.MessageBox("NPP_StreamAsFile() Data Error", kPluginCaption);
    return;
  }
  plugin->StreamAsFile(fileName);
}

int32_t PluginModule::WriteReady(NpInstance* instance) {
  // Zero means no bytes are accepted; -1 is the answer for an unknown instance.
  return PluginOf(instance) != nullptr ? 0 : -1;
}

void PluginModule::Print(NpInstance* instance, NpPrint* print) {
  CNetscapePlugin* plugin = PluginOf(instance);
  // Both an unknown instance and a null print record are ignored.
  if (plugin != nullptr && print != nullptr) plugin->Print(*print);
}

}  // namespace vx
