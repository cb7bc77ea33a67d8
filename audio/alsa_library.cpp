#include "audio/alsa_library.h"

#include <dlfcn.h>

namespace vx {
namespace {

std::string LoaderText() {
  const char* text = dlerror();
  return text != nullptr ? text : "no reason given";
}

}  // namespace

AlsaLibrary AlsaLibrary::Load(const char* name) {
  AlsaLibrary library;
  // Its own symbols stay out of the global scope: nothing else in the process sees them.
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    library.error_ = std::string("cannot load ") + name + ": " + LoaderText();
    return library;
  }
  // dlsym finds each symbol's default version, the one the header declares (several
  // parameter functions keep an older version beside it).
  const char* missing = nullptr;
#define VX_ALSA_RESOLVE(function)                                                         \
  if (missing == nullptr) {                                                               \
    library.function = reinterpret_cast<decltype(&::function)>(dlsym(handle, #function)); \
    if (library.function == nullptr) missing = #function;                                 \
  }
  VX_ALSA_FUNCTIONS(VX_ALSA_RESOLVE)
#undef VX_ALSA_RESOLVE
  if (missing != nullptr) {
    AlsaLibrary empty;
    empty.error_ = std::string(name) + " lacks " + missing + ": " + LoaderText();
    dlclose(handle);
    return empty;
  }
  return library;
}

const AlsaLibrary& AlsaLibrary::System() {
  static const AlsaLibrary library = Load(kAlsaLibraryName);
  return library;
}

}  // namespace vx
