#pragma once

#include <alsa/asoundlib.h>

#include <string>

namespace vx {

// The library file of ALSA that the backend loads.
inline constexpr const char* kAlsaLibraryName = "libasound.so.2";

// Every ALSA function the backend calls, listed once for the table and its loader. The
// parameter blocks' `alloca` macros call the `sizeof` functions, so those are listed too.
#define VX_ALSA_FUNCTIONS(X)                \
  X(snd_strerror)                           \
  X(snd_pcm_open)                           \
  X(snd_pcm_close)                          \
  X(snd_pcm_state)                          \
  X(snd_pcm_prepare)                        \
  X(snd_pcm_start)                          \
  X(snd_pcm_drop)                           \
  X(snd_pcm_pause)                          \
  X(snd_pcm_delay)                          \
  X(snd_pcm_avail_update)                   \
  X(snd_pcm_writei)                         \
  X(snd_pcm_readi)                          \
  X(snd_pcm_recover)                        \
  X(snd_pcm_hw_params_sizeof)               \
  X(snd_pcm_hw_params_any)                  \
  X(snd_pcm_hw_params_set_access)           \
  X(snd_pcm_hw_params_set_format)           \
  X(snd_pcm_hw_params_set_channels)         \
  X(snd_pcm_hw_params_set_rate)             \
  X(snd_pcm_hw_params_set_buffer_time_near) \
  X(snd_pcm_hw_params_set_period_time_near) \
  X(snd_pcm_hw_params)                      \
  X(snd_pcm_hw_params_get_period_size)      \
  X(snd_pcm_hw_params_get_buffer_size)      \
  X(snd_pcm_hw_params_can_pause)            \
  X(snd_pcm_sw_params_sizeof)               \
  X(snd_pcm_sw_params_current)              \
  X(snd_pcm_sw_params_set_start_threshold)  \
  X(snd_pcm_sw_params_set_avail_min)        \
  X(snd_pcm_sw_params)

// ALSA's functions found at run time in the loaded library, each member named and typed as
// the library's header declares it, so that programs which never open a sound device do not
// pay for loading the library and resolving its symbols at start-up. A loaded library stays
// loaded for the life of the process (ALSA keeps its configuration and plug-ins in it).
class AlsaLibrary {
 public:
  // Loads the library file `name` and resolves every function. When the file cannot be
  // loaded or lacks a function, the table is left empty and Error() says why.
  static AlsaLibrary Load(const char* name);
  // libasound.so.2, loaded by the first caller on any thread, once per process.
  static const AlsaLibrary& System();

  bool Loaded() const { return error_.empty(); }
  // Names the library file and what the dynamic loader said; empty once loaded.
  const std::string& Error() const { return error_; }

#define VX_ALSA_POINTER(name) decltype(&::name) name = nullptr;
  VX_ALSA_FUNCTIONS(VX_ALSA_POINTER)
#undef VX_ALSA_POINTER

 private:
  std::string error_;
};

}  // namespace vx
