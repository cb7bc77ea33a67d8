// The built library as a browser sees it: loaded with dlopen, its exports found by name.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "plugin/np_interface.h"

namespace vx {
namespace {

// Loads the built library for each test. RTLD_NOW makes an unresolved symbol fail at load rather
// than at first call, and RTLD_LOCAL keeps its symbols out of the global namespace.
class LibraryExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = dlopen(NPVXPLAY_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    // An ASSERT in SetUp ends the test; dlerror supplies the loader's reason.
    ASSERT_NE(library_, nullptr) << dlerror();
  }
  void TearDown() override {
    // TearDown runs even when SetUp's assertion failed, leaving library_ null, hence the guard.
    if (library_ != nullptr) dlclose(library_);
  }
  template <typename Function>
  Function Find(const char* name) {
    void* symbol = dlsym(library_, name);
    EXPECT_NE(symbol, nullptr) << name;
    return reinterpret_cast<Function>(symbol);
  }

  void* library_ = nullptr;
};

TEST_F(LibraryExportsTest, EntryPointsAnswerAsTheBrowserExpects) {
  const auto getEntryPoints = Find<NpGetEntryPointsFn>("NP_GetEntryPoints");
  const auto initialize = Find<NpInitializeFn>("NP_Initialize");
  const auto shutdown = Find<NpShutdownFn>("NP_Shutdown");
  // Nothing is called until all three exports are known to exist.
  ASSERT_TRUE(getEntryPoints && initialize && shutdown);

  EXPECT_EQ(getEntryPoints(nullptr), kNpInvalidFunctionTable);
  EXPECT_EQ(initialize(nullptr), kNpInvalidFunctionTable);
  NpPluginFunctions plugin{};
  plugin.size = sizeof plugin;
  ASSERT_EQ(getEntryPoints(&plugin), kNpOk);
  EXPECT_EQ(plugin.version, 9);
  NpBrowserFunctions browser{};
  browser.size = sizeof browser;
  // A 1.0 browser is refused, and the same table offered again as 0.9 is then accepted.
  browser.version = 0x0100;
  EXPECT_EQ(initialize(&browser), kNpIncompatibleVersion);
  browser.version = 0x0009;
  EXPECT_EQ(initialize(&browser), kNpOk);
  // The table filled before Initialize now has urlNotify, so the library kept that table between
  // the two exported calls.
  EXPECT_NE(plugin.urlNotify, nullptr);
  // A record holding no instance of the library's is refused without being touched.
  int notOurs = 0;
  // The first field points at a plain int the library never made.
  NpInstance foreign{&notOurs, nullptr};
  EXPECT_EQ(plugin.destroy(&foreign, nullptr), kNpInvalidPlugin);
  EXPECT_EQ(plugin.writeReady(&foreign, nullptr), -1);
  EXPECT_EQ(shutdown(), kNpOk);
  // Shutdown is repeatable: the second call still answers OK.
  EXPECT_EQ(shutdown(), kNpOk);
}

TEST_F(LibraryExportsTest, RegistrationAndJavaGlue) {
  const auto describe = Find<NpGetMimeDescriptionFn>("NP_GetMIMEDescription");
  const auto getValue = Find<NpGetValueFn>("NP_GetValue");
  ASSERT_TRUE(describe && getValue);
  EXPECT_STREQ(describe(), "audio/x-vocrix:vxs,cht:Vocrix (*.vxs;*.cht)");
  const char* name = nullptr;
  // The exported form takes an instance first, null here, ahead of the variable and the output.
  EXPECT_EQ(getValue(nullptr, NpVariable::kNameString, &name), kNpOk);
  EXPECT_STREQ(name, "Vocrix Plug-in Dynamic Link Library");
  EXPECT_EQ(getValue(nullptr, NpVariable::kDescriptionString, &name), kNpOk);
  EXPECT_STREQ(name, "NPVXPLAY DLL");

  using ClassLookup = void* (*)(void*);
  using ClassRelease = void (*)(void*);
  // Each lookup export answers null when given null.
  for (const char* lookup : {"use_netscape_plugin_Plugin", "use_java_lang_Object"}) {
    const auto use = Find<ClassLookup>(lookup);
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(use(nullptr), nullptr) << lookup;
  }
  for (const char* release : {"unuse_netscape_plugin_Plugin", "unuse_java_lang_Object"}) {
    const auto unuse = Find<ClassRelease>(release);
    ASSERT_NE(unuse, nullptr);
    // Each release export must accept null without failing.
    unuse(nullptr);
  }
  // Nothing of the libraries inside it is exported.
  EXPECT_EQ(dlsym(library_, "_ZN2vx12PluginModuleD1Ev"), nullptr);
}

}  // namespace
}  // namespace vx
