/*
 * Test scaffolding for the plugin module. PluginRig owns a PluginModule made current for the rig's
 * lifetime, built with a prompter that answers OK and a panel factory. The factory makes
 * RecordingPanels writing to one shared PanelLog, or null while panelsFail is set. The rig also
 * holds the plugin and browser tables as a version 9 browser fills them, with memory functions
 * that count blocks in browserBlocks. Tests call Start to fill the tables and initialize, then New
 * for each instance.
 */
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/scripted_prompter.h"
#include "plugin/netscape_plugin.h"
#include "plugin/plugin_module.h"

namespace vx {

// What the panels of a test were asked to do, in order.
struct PanelLog {
  // One line per Attach or OpenFile, in call order. alive rises in each panel's constructor and
  // falls in its destructor, so zero means every panel made has been destroyed.
  std::vector<std::string> calls;
  int alive = 0;
};

class RecordingPanel final : public PluginPanel {
 public:
  explicit RecordingPanel(PanelLog& log) : log_(log) { ++log_.alive; }
  ~RecordingPanel() override { --log_.alive; }
  void Attach(const NpWindow* window) override {
    // Separates a null window, a window with no native handle, and a full one.
    log_.calls.push_back(window == nullptr           ? "attach none"
                         : window->window == nullptr ? "attach empty"
                                                     : "attach");
  }
  void OpenFile(const std::string& path, bool autoPlay) override {
    // For example "open a.vxs autoplay", or "open a.vxs" without autoplay.
    log_.calls.push_back("open " + path + (autoPlay ? " autoplay" : ""));
  }

 private:
  PanelLog& log_;
};

// The browser's memory functions, counting what is outstanding.
inline int browserBlocks = 0;
// One counter shared by every translation unit: each alloc adds one and each free takes one, so a
// nonzero value after a test counts outstanding browser blocks.
inline void* BrowserAlloc(uint32_t size) {
  ++browserBlocks;
  return std::malloc(size);
}
inline void BrowserFree(void* pointer) {
  --browserBlocks;
  std::free(pointer);
}

// A module made current, with the tables a browser of version 0.9 hands over.
struct PluginRig {
  ScriptedPrompter prompter{kAnswerOk};
  PanelLog panels;
  bool panelsFail = false;
  // Declared after prompter, panels and panelsFail, so those exist when the module is built. The
  // factory reads panelsFail at each call, so setting it later affects later instances.
  PluginModule module{prompter, [this]() -> std::unique_ptr<PluginPanel> {
                        if (panelsFail) return nullptr;
                        return std::make_unique<RecordingPanel>(panels);
                      }};
  NpPluginFunctions plugin{};
  NpBrowserFunctions browser{};

  PluginRig() {
    // Cleared again in the destructor, so nothing reaches this module after the rig is gone.
    SetCurrentModule(&module);
    plugin.size = sizeof plugin;
    browser.size = sizeof browser;
    browser.version = 9;
    browser.memAlloc = BrowserAlloc;
    browser.memFree = BrowserFree;
  }
  ~PluginRig() { SetCurrentModule(nullptr); }

  // Entry points and one instance with the given attributes.
  NpAnswer Start() {
    const NpAnswer entry = module.GetEntryPoints(&plugin);
    // Initialize runs only once GetEntryPoints has succeeded; otherwise that first refusal is
    // returned.
    return entry != kNpOk ? entry : module.Initialize(&browser);
  }
  NpAnswer New(NpInstance& instance, std::vector<const char*> names = {},
               std::vector<const char*> values = {}) {
    // The count is narrowed to int16_t and the vectors' pointers cast to the char** the table's
    // signature takes; empty vectors pass a count of 0.
    return plugin.newInstance("audio/x-vocrix", &instance, kNpEmbedded,
                              static_cast<int16_t>(names.size()), const_cast<char**>(names.data()),
                              const_cast<char**>(values.data()), nullptr);
  }
  std::vector<std::string> PromptTexts() const {
    std::vector<std::string> texts;
    for (const RecordedPrompt& prompt : prompter.Prompts()) texts.push_back(prompt.text);
    return texts;
  }
};

}  // namespace vx
