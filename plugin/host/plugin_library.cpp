/*
 * Implements the browser's side of the plug-in interface. Load opens the library, looks up four
 * exports, fills the plug-in's table, then hands over this file's service table through
 * NP_Initialize. It finally reads the type and extensions from the registration's first line. URL
 * and browser-stream services only fail, and status text goes to a replaceable sink.
 */
#include "plugin/host/plugin_library.h"

#include <dlfcn.h>

#include <cstdlib>

namespace vx {
namespace {

StatusSink statusSink = nullptr;

constexpr const char* kNotSupported = "vxembed: fetching URLs is not supported";

// Every URL service reports this through the sink and fails; the post and notify variants forward
// with null arguments, which are ignored here.
NpAnswer GetUrl(NpInstance*, const char*, const char*) {
  if (statusSink != nullptr) statusSink(kNotSupported);
  return kNpGenericError;
}
NpAnswer PostUrl(NpInstance*, const char*, const char*, uint32_t, const char*, uint8_t) {
  return GetUrl(nullptr, nullptr, nullptr);
}
NpAnswer GetUrlNotify(NpInstance*, const char*, const char*, void*) {
  return GetUrl(nullptr, nullptr, nullptr);
}
NpAnswer PostUrlNotify(NpInstance*, const char*, const char*, uint32_t, const char*, uint8_t,
                       void*) {
  return GetUrl(nullptr, nullptr, nullptr);
}
// Streams the plug-in starts are refused, and a write answers -1.
NpAnswer RequestRead(NpStream*, void*) {
  return kNpGenericError;
}
NpAnswer NewStream(NpInstance*, const char*, const char*, NpStream**) {
  return kNpGenericError;
}
int32_t Write(NpInstance*, NpStream*, int32_t, void*) {
  return -1;
}
NpAnswer DestroyStream(NpInstance*, NpStream*, NpReason) {
  return kNpGenericError;
}
void Status(NpInstance*, const char* message) {
  if (statusSink != nullptr && message != nullptr) statusSink(message);
}
const char* UserAgent(NpInstance*) {
  return "vxembed/0.3";
}
void* MemAlloc(uint32_t size) {
  return std::malloc(size);
}
void MemFree(void* pointer) {
  std::free(pointer);
}
uint32_t MemFlush(uint32_t) {
  return 0;
}
void ReloadPlugins(uint8_t) {}
void* GetJavaEnv() {
  return nullptr;
}
void* GetJavaPeer(NpInstance*) {
  return nullptr;
}

}  // namespace

void SetStatusSink(StatusSink sink) {
  statusSink = sink;
}

PluginLibrary::~PluginLibrary() {
  if (shutdown_ != nullptr) shutdown_();
  if (handle_ != nullptr) dlclose(handle_);
}

bool PluginLibrary::Load(const std::string& path, std::string& error) {
  // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at a
  // later call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error = why != nullptr ? why : "cannot load " + path;
    return false;
  }
  const auto getEntryPoints =
      reinterpret_cast<NpGetEntryPointsFn>(dlsym(handle_, "NP_GetEntryPoints"));
  const auto initialize = reinterpret_cast<NpInitializeFn>(dlsym(handle_, "NP_Initialize"));
  const auto shutdown = reinterpret_cast<NpShutdownFn>(dlsym(handle_, "NP_Shutdown"));
  const auto describe =
      reinterpret_cast<NpGetMimeDescriptionFn>(dlsym(handle_, "NP_GetMIMEDescription"));
  if (getEntryPoints == nullptr || initialize == nullptr || shutdown == nullptr ||
      describe == nullptr) {
    error = path + " is not a plug-in: its entry points are missing";
    return false;
  }
  // The size is set before the call so the plug-in knows how large a table it is filling.
  plugin_.size = sizeof plugin_;
  if (getEntryPoints(&plugin_) != kNpOk) {
    error = "NP_GetEntryPoints failed";
    return false;
  }
  // The version is (0 << 8) | 9 = 9; the entries must stay in the slot order of
  // NpBrowserFunctions.
  browser_ = NpBrowserFunctions{sizeof browser_, (kNpVersionMajor << 8) | kNpVersionMinor,
                                GetUrl,          PostUrl,
                                RequestRead,     NewStream,
                                Write,           DestroyStream,
                                Status,          UserAgent,
                                MemAlloc,        MemFree,
                                MemFlush,        ReloadPlugins,
                                GetJavaEnv,      GetJavaPeer,
                                GetUrlNotify,    PostUrlNotify};
  if (initialize(&browser_) != kNpOk) {
    error = "NP_Initialize failed";
    return false;
  }
  // Set only once NP_Initialize succeeds, so the destructor calls NP_Shutdown only for an
  // initialized library but still unloads a failed one.
  shutdown_ = shutdown;
  // "type:extensions:description", the first line.
  std::string line = describe() != nullptr ? describe() : "";
  // For "audio/x-vocrix:vxs,cht:Vocrix", first is 14 and second 22, so the type is
  // "audio/x-vocrix" and the extensions are the 22 − 14 − 1 = 7 characters "vxs,cht". Without a
  // second ':' the length wraps to a huge value and substr takes the rest. Without any ':' the
  // whole line is the type and the extensions stay empty.
  line = line.substr(0, line.find('\n'));
  const size_t first = line.find(':');
  const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
  mimeType_ = line.substr(0, first);
  if (first != std::string::npos) extensions_ = line.substr(first + 1, second - first - 1);
  return true;
}

}  // namespace vx
