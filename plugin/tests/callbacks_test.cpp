/*
 * Drives the plug-in through the function table a PluginRig sets up, checking the answers, the
 * recorded prompts and the calls the rig's panels log. The global browserBlocks counter follows
 * the blocks the browser's allocator has handed out, so each test can show that every instance's
 * memory comes back. A test that clears the current module has to restore the rig's module before
 * it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/tests/plugin_rig.h"

namespace vx {
namespace {

using Calls = std::vector<std::string>;

class CallbacksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter is global and survives between tests, so it is reset before the rig allocates
    // anything.
    browserBlocks = 0;
    ASSERT_EQ(rig_.Start(), kNpOk);
  }
  // Every block still out must belong to a live instance; a leaked or double-freed block shows up
  // as a mismatch.
  void TearDown() override { EXPECT_EQ(browserBlocks, rig_.module.InstanceCount()); }

  PluginRig rig_;
  int windowId_ = 0;
  // The handle points at windowId_, so it is non-null and counts as a real window.
  NpWindow window_{&windowId_, 0, 0, 320, 210, {}, nullptr};
};

TEST_F(CallbacksTest, AnInstanceLivesFromNewToDestroyInTheBrowsersMemory) {
  NpInstance instance{};
  // The mixed-case names check that lookups ignore case; AutoPlay with the value true turns on
  // autoplay in the open call below.
  ASSERT_EQ(rig_.New(instance, {"SRC", "AutoPlay"}, {"a.vxs", "true"}), kNpOk);
  EXPECT_EQ(browserBlocks, 1);
  CNetscapePlugin* plugin = rig_.module.PluginOf(&instance);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->Mode(), kNpEmbedded);
  EXPECT_EQ(plugin->BrowserMinorVersion(), 9);
  EXPECT_FALSE(plugin->HasPanel());

  EXPECT_EQ(rig_.plugin.setWindow(&instance, &window_), kNpOk);
  uint16_t streamType = kNpStreamNormal;
  NpStream stream{};
  EXPECT_EQ(rig_.plugin.newStream(&instance, "audio/x-vocrix", &stream, 0, &streamType), kNpOk);
  EXPECT_EQ(streamType, kNpStreamAsFileOnly);
  EXPECT_EQ(rig_.plugin.writeReady(&instance, &stream), 0);
  // write answers the same 0 as writeReady, because no bytes are ever taken through writes.
  EXPECT_EQ(rig_.plugin.write(&instance, &stream, 0, 4, nullptr), 0);
  rig_.plugin.streamAsFile(&instance, &stream, "/cache/a.vxs");
  EXPECT_EQ(rig_.plugin.destroyStream(&instance, &stream, kNpReasonDone), kNpOk);

  NpSavedData saved{};
  NpSavedData* save = &saved;
  EXPECT_EQ(rig_.plugin.destroy(&instance, &save), kNpOk);
  EXPECT_EQ(save, nullptr);
  EXPECT_EQ(instance.pluginData, nullptr);
  EXPECT_EQ(browserBlocks, 0);
  EXPECT_EQ(rig_.panels.alive, 0);
  // One attach from setWindow, then the file opened with autoplay once the browser names its local
  // copy.
  EXPECT_EQ(rig_.panels.calls, (Calls{"attach", "open /cache/a.vxs autoplay"}));
  EXPECT_TRUE(rig_.prompter.Prompts().empty());
}

// Every callback given no instance, an instance record with data of no instance of ours, or
// one already destroyed: errors, the messages named for them, and nothing touched.
TEST_F(CallbacksTest, MissingForeignAndDestroyedInstancesAnswerErrors) {
  NpInstance destroyed{};
  ASSERT_EQ(rig_.New(destroyed), kNpOk);
  // The pointer is put back after destroy, so the record looks like one whose instance is gone;
  // PluginOf no longer finds it.
  const void* stale = destroyed.pluginData;
  ASSERT_EQ(rig_.plugin.destroy(&destroyed, nullptr), kNpOk);
  destroyed.pluginData = const_cast<void*>(stale);

  int notOurs = 0;
  // The data points at an int that no callback may write; notOurs still being 0 at the end shows
  // it was never touched.
  NpInstance foreign{&notOurs, nullptr};
  NpInstance empty{};
  struct Case {
    const char* label;
    NpInstance* instance;
    NpAnswer missingAnswer;  // destroy and set-window: 2 without a record, 6 without our data
    const char* setWindowText;
    const char* destroyStreamText;
  };
  const Case cases[] = {
      {"no instance", nullptr, kNpInvalidInstance, "NPP_SetWindow() Instance Error!",
       "NPP_DestroyStream() Instance Error!"},
      {"foreign data", &foreign, kNpInvalidPlugin, "NPP_SetWindow() Data Error",
       "NPP_DestroyStream() Data Error"},
      {"no data", &empty, kNpInvalidPlugin, "NPP_SetWindow() Data Error",
       "NPP_DestroyStream() Data Error"},
      {"destroyed", &destroyed, kNpInvalidPlugin, "NPP_SetWindow() Data Error",
       "NPP_DestroyStream() Data Error"},
  };
  for (const Case& c : cases) {
    rig_.prompter.Clear();
    NpStream stream{};
    uint16_t streamType = kNpStreamNormal;
    EXPECT_EQ(rig_.plugin.setWindow(c.instance, &window_), c.missingAnswer) << c.label;
    EXPECT_EQ(rig_.plugin.destroyStream(c.instance, &stream, kNpReasonDone), c.missingAnswer)
        << c.label;
    rig_.plugin.streamAsFile(c.instance, &stream, "/cache/a.vxs");
    // Unlike setWindow, newStream answers kNpInvalidInstance in every case and shows no message.
    EXPECT_EQ(rig_.plugin.newStream(c.instance, "audio/x-vocrix", &stream, 0, &streamType),
              kNpInvalidInstance)
        << c.label;
    // The stream type is left as it was when the instance is rejected.
    EXPECT_EQ(streamType, kNpStreamNormal) << c.label;
    EXPECT_EQ(rig_.plugin.writeReady(c.instance, &stream), -1) << c.label;
    EXPECT_EQ(rig_.plugin.write(c.instance, &stream, 0, 1, nullptr), -1) << c.label;
    NpPrint print{};
    print.mode = kNpFullPage;
    print.print.fullPrint.pluginPrinted = 1;
    rig_.plugin.print(c.instance, &print);
    // An unknown instance leaves the print record unchanged.
    EXPECT_EQ(print.print.fullPrint.pluginPrinted, 1) << c.label;
    EXPECT_EQ(rig_.plugin.destroy(c.instance, nullptr), c.missingAnswer) << c.label;

    // Only setWindow, destroyStream and streamAsFile show messages, in that order; the other
    // callbacks fail silently.
    EXPECT_EQ(rig_.PromptTexts(),
              (Calls{c.setWindowText, c.destroyStreamText, "NPP_StreamAsFile() Data Error"}))
        << c.label;
    for (const RecordedPrompt& prompt : rig_.prompter.Prompts()) {
      EXPECT_EQ(prompt.caption, "Vocrix Plug-in") << c.label;
      EXPECT_EQ(prompt.buttons, PromptButtons::kOk) << c.label;
    }
  }
  EXPECT_EQ(notOurs, 0);
  EXPECT_TRUE(rig_.panels.calls.empty());
}

TEST_F(CallbacksTest, WithoutACurrentModuleEveryCallbackAnswersNoInstance) {
  NpInstance instance{};
  ASSERT_EQ(rig_.New(instance), kNpOk);
  // With no current module every table entry answers as for a missing instance, even newInstance,
  // while the instance stays live in the module.
  SetCurrentModule(nullptr);
  NpStream stream{};
  uint16_t streamType = kNpStreamNormal;
  EXPECT_EQ(rig_.New(instance), kNpInvalidInstance);
  EXPECT_EQ(rig_.plugin.setWindow(&instance, &window_), kNpInvalidInstance);
  EXPECT_EQ(rig_.plugin.newStream(&instance, "", &stream, 0, &streamType), kNpInvalidInstance);
  EXPECT_EQ(rig_.plugin.destroyStream(&instance, &stream, 0), kNpInvalidInstance);
  rig_.plugin.streamAsFile(&instance, &stream, "x");
  EXPECT_EQ(rig_.plugin.writeReady(&instance, &stream), -1);
  EXPECT_EQ(rig_.plugin.write(&instance, &stream, 0, 0, nullptr), -1);
  rig_.plugin.print(&instance, nullptr);
  EXPECT_EQ(rig_.plugin.destroy(&instance, nullptr), kNpInvalidInstance);
  SetCurrentModule(&rig_.module);
  // Restoring the module makes the same record valid again, so the instance can be destroyed and
  // TearDown's count still matches.
  EXPECT_EQ(rig_.plugin.destroy(&instance, nullptr), kNpOk);
  EXPECT_TRUE(rig_.panels.calls.empty());
}

TEST_F(CallbacksTest, AFileBeforeAnyWindowOpensOnceTheFirstRealWindowComes) {
  NpInstance instance{};
  // The value TRUE is not exactly true, so the file is opened without autoplay.
  ASSERT_EQ(rig_.New(instance, {"autoplay"}, {"TRUE"}), kNpOk);
  rig_.plugin.streamAsFile(&instance, nullptr, "/cache/b.vxs");
  NpWindow noHandle = window_;
  noHandle.window = nullptr;
  // A window whose handle is null is still passed to the panel and is logged as attach empty.
  EXPECT_EQ(rig_.plugin.setWindow(&instance, &noHandle), kNpOk);
  EXPECT_EQ(rig_.plugin.setWindow(&instance, &window_), kNpOk);
  EXPECT_EQ(rig_.plugin.setWindow(&instance, &window_), kNpOk);
  // A window without a handle detaches the panel and leaves the instance alive.
  EXPECT_EQ(rig_.plugin.setWindow(&instance, nullptr), kNpOk);
  EXPECT_NE(rig_.module.PluginOf(&instance), nullptr);
  rig_.plugin.streamAsFile(&instance, nullptr, nullptr);
  EXPECT_EQ(rig_.plugin.destroy(&instance, nullptr), kNpOk);
  // The file named before any window is opened only after the first attach with a real handle; a
  // later window reattaches without reopening, and a null file name opens an empty path.
  EXPECT_EQ(rig_.panels.calls, (Calls{"attach empty", "attach", "open /cache/b.vxs", "attach",
                                      "attach none", "open "}));
  EXPECT_EQ(rig_.panels.alive, 0);
}

TEST_F(CallbacksTest, OutOfMemoryAnswersFive) {
  NpInstance instance{};
  ASSERT_EQ(rig_.New(instance), kNpOk);
  // The panel factory now returns null, which setWindow answers as out of memory, with its
  // message.
  rig_.panelsFail = true;
  EXPECT_EQ(rig_.plugin.setWindow(&instance, &window_), kNpOutOfMemory);
  EXPECT_EQ(rig_.PromptTexts(),
            (Calls{"CNetscapePlugin::SetWindow() Out of Memory CreatePluginView()"}));
  rig_.panelsFail = false;
  EXPECT_EQ(rig_.plugin.setWindow(&instance, &window_), kNpOk);
  EXPECT_EQ(rig_.plugin.destroy(&instance, nullptr), kNpOk);

  // With an allocator that always fails, the instance record keeps its null data.
  rig_.browser.memAlloc = [](uint32_t) -> void* { return nullptr; };
  NpInstance starved{};
  EXPECT_EQ(rig_.New(starved), kNpOutOfMemory);
  EXPECT_EQ(starved.pluginData, nullptr);
  // A null instance is rejected before any allocation is tried.
  EXPECT_EQ(rig_.plugin.newInstance("", nullptr, kNpEmbedded, 0, nullptr, nullptr, nullptr),
            kNpInvalidInstance);
}

TEST_F(CallbacksTest, FullPagePrintingIsLeftToTheBrowserEmbeddedPrintsNothing) {
  NpInstance instance{};
  ASSERT_EQ(rig_.New(instance), kNpOk);
  NpPrint full{};
  full.mode = kNpFullPage;
  full.print.fullPrint.pluginPrinted = 1;
  rig_.plugin.print(&instance, &full);
  // Full-page printing is handed back to the browser by clearing pluginPrinted.
  EXPECT_EQ(full.print.fullPrint.pluginPrinted, 0);
  NpPrint embedded{};
  embedded.mode = kNpEmbedded;
  embedded.print.embedPrint.platformPrint = &instance;
  rig_.plugin.print(&instance, &embedded);
  // Embedded printing leaves the platform print data untouched.
  EXPECT_EQ(embedded.print.embedPrint.platformPrint, &instance);
  rig_.plugin.print(&instance, nullptr);
  EXPECT_EQ(rig_.plugin.destroy(&instance, nullptr), kNpOk);
}

TEST(PluginModuleTest, InstancesTheBrowserLeftEndWithTheModule) {
  browserBlocks = 0;
  {
    // The rig, and with it the module, ends with both instances never destroyed.
    PluginRig rig;
    ASSERT_EQ(rig.Start(), kNpOk);
    NpInstance first{}, second{};
    ASSERT_EQ(rig.New(first), kNpOk);
    ASSERT_EQ(rig.New(second), kNpOk);
    int id = 0;
    NpWindow window{&id, 0, 0, 320, 210, {}, nullptr};
    ASSERT_EQ(rig.plugin.setWindow(&second, &window), kNpOk);
    EXPECT_EQ(browserBlocks, 2);
    // Only the instance that got a window has a panel.
    EXPECT_EQ(rig.panels.alive, 1);
  }
  // The module's destructor gave both blocks back to the browser.
  EXPECT_EQ(browserBlocks, 0);
}

}  // namespace
}  // namespace vx
