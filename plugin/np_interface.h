#pragma once

// The browser plug-in interface of the Netscape Navigator family (version 0.9), declared
// here in our own names: the records the browser and the plug-in pass each other, the two
// function tables in their slot order, and the answer codes. Everything is plain C layout,
// so a browser written in any language can fill and call it.

#include <cstdint>

namespace vx {

// Answers of the entry points and the instance callbacks.
using NpAnswer = int16_t;
inline constexpr NpAnswer kNpOk = 0;
inline constexpr NpAnswer kNpGenericError = 1;
inline constexpr NpAnswer kNpInvalidInstance = 2;
inline constexpr NpAnswer kNpInvalidFunctionTable = 3;
inline constexpr NpAnswer kNpModuleLoadFailed = 4;
inline constexpr NpAnswer kNpOutOfMemory = 5;
inline constexpr NpAnswer kNpInvalidPlugin = 6;
inline constexpr NpAnswer kNpInvalidPluginDirectory = 7;
inline constexpr NpAnswer kNpIncompatibleVersion = 8;
inline constexpr NpAnswer kNpInvalidParameter = 9;

// Interface version: major in the high byte, minor in the low byte. The plug-in speaks 0.9;
// from minor 9 on the tables carry the URL-notification entries.
inline constexpr uint16_t kNpVersionMajor = 0;
inline constexpr uint16_t kNpVersionMinor = 9;
inline constexpr uint16_t kNpMinorWithNotification = 9;

// How an instance is shown: inside a page (an embedding element) or as the whole page.
inline constexpr uint16_t kNpEmbedded = 1;
inline constexpr uint16_t kNpFullPage = 2;

// How the plug-in wants a stream's data: pushed through writes, seekable, as a file after
// the writes, or only as the file the browser saved.
inline constexpr uint16_t kNpStreamNormal = 1;
inline constexpr uint16_t kNpStreamSeek = 2;
inline constexpr uint16_t kNpStreamAsFile = 3;
inline constexpr uint16_t kNpStreamAsFileOnly = 4;

// Why a stream ended.
using NpReason = int16_t;
inline constexpr NpReason kNpReasonDone = 0;
inline constexpr NpReason kNpReasonNetworkError = 1;
inline constexpr NpReason kNpReasonUserBreak = 2;

// What the library's value query answers.
enum class NpVariable : int32_t {
  kNameString = 1,         // the product name
  kDescriptionString = 2,  // the file description
};

extern "C" {

// One plug-in instance as the browser knows it: the plug-in's data and the browser's.
struct NpInstance {
  void* pluginData;
  void* browserData;
};

// What an instance leaves the browser to hand to its successor on the same page.
struct NpSavedData {
  int32_t length;
  void* buffer;
};

struct NpRect {
  uint16_t top, left, bottom, right;
};

// The window the browser gives an instance. On X11 `window` is the id of an X window the
// browser created for the instance; the plug-in shows its panel inside it.
struct NpWindow {
  void* window;
  int32_t x, y;
  uint32_t width, height;
  NpRect clipRect;
  void* platformInfo;
};

// A stream of data the browser delivers to an instance.
struct NpStream {
  void* pluginData;
  void* browserData;
  const char* url;
  uint32_t end;           // length in bytes, 0 when unknown
  uint32_t lastModified;  // seconds since 1970, 0 when unknown
  void* notifyData;
};

// Printing: the whole page, or the instance's part of a page being printed.
struct NpFullPrint {
  uint8_t
      pluginPrinted;  // set by the plug-in: true when it printed, false leaves it to the browser
  uint8_t printOne;
  void* platformPrint;
};
struct NpEmbedPrint {
  NpWindow window;
  void* platformPrint;
};
struct NpPrint {
  uint16_t mode;  // kNpFullPage or kNpEmbedded
  union {
    NpFullPrint fullPrint;
    NpEmbedPrint embedPrint;
  } print;
};

// The plug-in's callbacks, in the order of the table.
using NpNewInstanceFn = NpAnswer (*)(const char* mimeType, NpInstance* instance, uint16_t mode,
                                     int16_t argc, char* argn[], char* argv[], NpSavedData* saved);
using NpDestroyFn = NpAnswer (*)(NpInstance* instance, NpSavedData** save);
using NpSetWindowFn = NpAnswer (*)(NpInstance* instance, NpWindow* window);
using NpNewStreamFn = NpAnswer (*)(NpInstance* instance, const char* mimeType, NpStream* stream,
                                   uint8_t seekable, uint16_t* streamType);
using NpDestroyStreamFn = NpAnswer (*)(NpInstance* instance, NpStream* stream, NpReason reason);
using NpStreamAsFileFn = void (*)(NpInstance* instance, NpStream* stream, const char* fileName);
using NpWriteReadyFn = int32_t (*)(NpInstance* instance, NpStream* stream);
using NpWriteFn = int32_t (*)(NpInstance* instance, NpStream* stream, int32_t offset,
                              int32_t length, void* buffer);
using NpPrintFn = void (*)(NpInstance* instance, NpPrint* print);
using NpHandleEventFn = int16_t (*)(NpInstance* instance, void* event);
using NpUrlNotifyFn = void (*)(NpInstance* instance, const char* url, NpReason reason,
                               void* notifyData);

// The plug-in's function table, filled by the plug-in in NP_GetEntryPoints.
struct NpPluginFunctions {
  uint16_t size;
  uint16_t version;
  NpNewInstanceFn newInstance;
  NpDestroyFn destroy;
  NpSetWindowFn setWindow;
  NpNewStreamFn newStream;
  NpDestroyStreamFn destroyStream;
  NpStreamAsFileFn streamAsFile;
  NpWriteReadyFn writeReady;
  NpWriteFn write;
  NpPrintFn print;
  NpHandleEventFn handleEvent;
  NpUrlNotifyFn urlNotify;
  void* javaClass;
};

// The browser's services, in the order of the table.
using NpGetUrlFn = NpAnswer (*)(NpInstance* instance, const char* url, const char* target);
using NpPostUrlFn = NpAnswer (*)(NpInstance* instance, const char* url, const char* target,
                                 uint32_t length, const char* buffer, uint8_t isFile);
using NpRequestReadFn = NpAnswer (*)(NpStream* stream, void* rangeList);
using NpBrowserNewStreamFn = NpAnswer (*)(NpInstance* instance, const char* mimeType,
                                          const char* target, NpStream** stream);
using NpBrowserWriteFn = int32_t (*)(NpInstance* instance, NpStream* stream, int32_t length,
                                     void* buffer);
using NpBrowserDestroyStreamFn = NpAnswer (*)(NpInstance* instance, NpStream* stream,
                                              NpReason reason);
using NpStatusFn = void (*)(NpInstance* instance, const char* message);
using NpUserAgentFn = const char* (*)(NpInstance* instance);
using NpMemAllocFn = void* (*)(uint32_t size);
using NpMemFreeFn = void (*)(void* pointer);
using NpMemFlushFn = uint32_t (*)(uint32_t size);
using NpReloadPluginsFn = void (*)(uint8_t reloadPages);
using NpGetJavaEnvFn = void* (*)();
using NpGetJavaPeerFn = void* (*)(NpInstance* instance);
using NpGetUrlNotifyFn = NpAnswer (*)(NpInstance* instance, const char* url, const char* target,
                                      void* notifyData);
using NpPostUrlNotifyFn = NpAnswer (*)(NpInstance* instance, const char* url, const char* target,
                                       uint32_t length, const char* buffer, uint8_t isFile,
                                       void* notifyData);

// The browser's function table, handed to the plug-in in NP_Initialize.
struct NpBrowserFunctions {
  uint16_t size;
  uint16_t version;
  NpGetUrlFn getUrl;
  NpPostUrlFn postUrl;
  NpRequestReadFn requestRead;
  NpBrowserNewStreamFn newStream;
  NpBrowserWriteFn write;
  NpBrowserDestroyStreamFn destroyStream;
  NpStatusFn status;
  NpUserAgentFn userAgent;
  NpMemAllocFn memAlloc;
  NpMemFreeFn memFree;
  NpMemFlushFn memFlush;
  NpReloadPluginsFn reloadPlugins;
  NpGetJavaEnvFn getJavaEnv;
  NpGetJavaPeerFn getJavaPeer;
  NpGetUrlNotifyFn getUrlNotify;
  NpPostUrlNotifyFn postUrlNotify;
};

// The library's exports, looked up by name after the browser has loaded it.
using NpGetEntryPointsFn = NpAnswer (*)(NpPluginFunctions* functions);
using NpInitializeFn = NpAnswer (*)(NpBrowserFunctions* functions);
using NpShutdownFn = NpAnswer (*)();
// The registration: "MIME type:extensions:open-dialog name", one type a line (a line, not
// ';', ends an entry, since the open-dialog name "Vocrix (*.vxs;*.cht)" holds a ';').
using NpGetMimeDescriptionFn = const char* (*)();
// The product name and the file description, as C strings stored through `value`.
using NpGetValueFn = NpAnswer (*)(void* reserved, NpVariable variable, void* value);

}  // extern "C"

}  // namespace vx
