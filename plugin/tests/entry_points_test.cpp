/*
 * Tests the module's entry points through a fresh PluginRig per test or per case. GetEntryPoints
 * fills the plugin's function table, and Initialize accepts or refuses the browser's table by its
 * version, setting URL notification only for some versions. Shutdown drops the browser's table, so
 * no instance can be made after it. The registration functions answer fixed strings. Because each
 * rig makes its own module current and clears it on destruction, no state carries from one case to
 * the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugin/tests/plugin_rig.h"

namespace vx {
namespace {

TEST(EntryPointsTest, GetEntryPointsFillsTheTableInSlotOrderWithVersionNine) {
  PluginRig rig;
  // A null table gets its own answer, distinct from the generic error.
  EXPECT_EQ(rig.module.GetEntryPoints(nullptr), kNpInvalidFunctionTable);
  ASSERT_EQ(rig.module.GetEntryPoints(&rig.plugin), kNpOk);
  EXPECT_EQ(rig.plugin.version, 9);
  EXPECT_NE(rig.plugin.newInstance, nullptr);
  EXPECT_NE(rig.plugin.destroy, nullptr);
  EXPECT_NE(rig.plugin.setWindow, nullptr);
  EXPECT_NE(rig.plugin.newStream, nullptr);
  EXPECT_NE(rig.plugin.destroyStream, nullptr);
  EXPECT_NE(rig.plugin.streamAsFile, nullptr);
  EXPECT_NE(rig.plugin.writeReady, nullptr);
  EXPECT_NE(rig.plugin.write, nullptr);
  EXPECT_NE(rig.plugin.print, nullptr);
  // The table leaves the event slot empty.
  EXPECT_EQ(rig.plugin.handleEvent, nullptr);
  EXPECT_EQ(rig.plugin.urlNotify, nullptr);  // only NP_Initialize sets it
}

// One browser version, the answer Initialize must give, and whether urlNotify gets set, which is
// also exactly when javaClass must come back cleared.
struct InitializeCase {
  uint16_t browserVersion;
  NpAnswer expected;
  bool urlNotify;
};

TEST(EntryPointsTest, InitializeAnswersByTheBrowsersVersion) {
  // The high byte is the major number and the low byte the minor: 0x000B is 0.11, 0x0100 is 1.0.
  // Any nonzero major is refused, even 0xFF09 with minor 9. Under major 0, minor 9 and up get URL
  // notification and minor 8 or 0 do not.
  const InitializeCase cases[] = {
      {0x0009, kNpOk, true},                    // 0.9
      {0x000B, kNpOk, true},                    // 0.11
      {0x0008, kNpOk, false},                   // 0.8: no URL notification yet
      {0x0000, kNpOk, false},                   // 0.0
      {0x0100, kNpIncompatibleVersion, false},  // 1.0
      {0x0109, kNpIncompatibleVersion, false},  // 1.9
      {0xFF09, kNpIncompatibleVersion, false},
  };
  for (const InitializeCase& c : cases) {
    PluginRig rig;
    // Any non-null pointer serves here; the rig's own address just gives the field something to be
    // cleared from.
    rig.plugin.javaClass = &rig;  // a Java class left by the browser is cleared with notification
    // Initialize receives only the browser's table, so the urlNotify it sets lands in the table
    // the module took here; this call must come first.
    ASSERT_EQ(rig.module.GetEntryPoints(&rig.plugin), kNpOk);
    rig.browser.version = c.browserVersion;
    EXPECT_EQ(rig.module.Initialize(&rig.browser), c.expected) << std::hex << c.browserVersion;
    EXPECT_EQ(rig.plugin.urlNotify != nullptr, c.urlNotify) << std::hex << c.browserVersion;
    EXPECT_EQ(rig.plugin.javaClass == nullptr, c.urlNotify) << std::hex << c.browserVersion;
    // Calls the callback with no instance and a finished reason, which it must accept.
    if (c.urlNotify) rig.plugin.urlNotify(nullptr, "file:///a.vxs", kNpReasonDone, nullptr);
  }
}

TEST(EntryPointsTest, InitializeWithoutTableAndShutdownForgetTheBrowser) {
  PluginRig rig;
  EXPECT_EQ(rig.module.Initialize(nullptr), kNpInvalidFunctionTable);
  ASSERT_EQ(rig.Start(), kNpOk);
  EXPECT_EQ(rig.module.Shutdown(), kNpOk);
  // Without the browser's table there is no memory to make an instance in.
  NpInstance instance{};
  // The instance fails with the generic error and pluginData stays null rather than pointing at
  // partly made state.
  EXPECT_EQ(rig.New(instance), kNpGenericError);
  EXPECT_EQ(instance.pluginData, nullptr);
  // A second Shutdown after the first still answers OK.
  EXPECT_EQ(rig.module.Shutdown(), kNpOk);
}

TEST(EntryPointsTest, RegistrationAnswersTheLibrarysStrings) {
  EXPECT_STREQ(PluginMimeDescription(), "audio/x-vocrix:vxs,cht:Vocrix (*.vxs;*.cht)");
  struct ValueCase {
    NpVariable variable;
    const char* expected;
  };
  const ValueCase cases[] = {
      {NpVariable::kNameString, "Vocrix Plug-in Dynamic Link Library"},
      {NpVariable::kDescriptionString, "NPVXPLAY DLL"},
  };
  for (const ValueCase& c : cases) {
    const char* value = nullptr;
    EXPECT_EQ(PluginGetValue(c.variable, &value), kNpOk);
    EXPECT_STREQ(value, c.expected);
    // A null output pointer is refused for every known variable.
    EXPECT_EQ(PluginGetValue(c.variable, nullptr), kNpInvalidParameter);
  }
  const char* value = "unchanged";
  // An unknown variable is refused and the caller's pointer is left as it was.
  EXPECT_EQ(PluginGetValue(static_cast<NpVariable>(99), &value), kNpInvalidParameter);
  EXPECT_STREQ(value, "unchanged");
}

}  // namespace
}  // namespace vx
