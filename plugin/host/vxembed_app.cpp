// vxembed PAGE.html: shows the page's <embed> elements for the plug-in, each driven by an
// instance of libnpvxplay.so in a window of its size, top to bottom. Sources are copied into a
// cache directory of this run first, as a browser's download would be.

#include <unistd.h>
#include <wx/app.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "plugin/host/embed_parser.h"
#include "plugin/host/host_frame.h"
#include "plugin/host/plugin_library.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// The installed plug-in beside the program: bin/../lib/vocrix/plugins/libnpvxplay.so.
std::string InstalledPluginPath() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return "libnpvxplay.so";
  return (self.parent_path().parent_path() / "lib/vocrix/plugins/libnpvxplay.so").string();
}

// A directory of this run for the copies of the sources.
std::string MakeCacheDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string pattern =
      std::string(runtime != nullptr && *runtime ? runtime : "/tmp") + "/vxembed-XXXXXX";
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

class VxembedApp final : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;

 private:
  std::unique_ptr<PluginLibrary> library_;
  std::string cache_;
};

bool VxembedApp::OnInit() {
  delete wxLog::SetActiveTarget(new wxLogStderr);
  std::string pluginPath = InstalledPluginPath();
  std::string page;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i].utf8_string();
    if (argument.rfind("--plugin=", 0) == 0) {
      pluginPath = argument.substr(9);
    } else {
      page = argument;
    }
  }
  if (page.empty()) {
    std::fprintf(stderr, "usage: vxembed [--plugin=LIBRARY] PAGE.html\n");
    return false;
  }
  std::ifstream in(page, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vxembed: cannot read %s\n", page.c_str());
    return false;
  }
  const std::string html{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  library_ = std::make_unique<PluginLibrary>();
  std::string error;
  if (!library_->Load(pluginPath, error)) {
    std::fprintf(stderr, "vxembed: %s\n", error.c_str());
    library_.reset();
    return false;
  }
  cache_ = MakeCacheDirectory();
  const std::string pageDirectory = fs::absolute(page).parent_path().string();
  std::vector<EmbedSite> sites;
  for (EmbedElement& element : FindEmbeds(html)) {
    if (!EmbedIsFor(element, library_->MimeType(), library_->Extensions())) continue;
    EmbedSite site;
    if (const auto source = LocalSourcePath(element.src, pageDirectory);
        source && !cache_.empty()) {
      const std::string copy =
          cache_ + "/" + std::to_string(sites.size()) + "-" + fs::path(*source).filename().string();
      std::error_code copyError;
      if (fs::copy_file(*source, copy, copyError)) {
        site.cachedFile = copy;
      } else {
        std::fprintf(stderr, "vxembed: cannot copy %s: %s\n", source->c_str(),
                     copyError.message().c_str());
      }
    }
    site.element = std::move(element);
    sites.push_back(std::move(site));
  }
  auto* frame =
      new HostFrame("vxembed - " + fs::path(page).filename().string(), *library_, std::move(sites));
  frame->Show();
  // The windows get their X ids once they are shown and realised.
  frame->Update();
  frame->StartInstances();
  return true;
}

int VxembedApp::OnExit() {
  // No instance is left and no run on the stack: the library may end.
  library_.reset();
  if (!cache_.empty()) {
    std::error_code error;
    fs::remove_all(cache_, error);
  }
  return wxApp::OnExit();
}

}  // namespace
}  // namespace vx

wxIMPLEMENT_APP_NO_MAIN(vx::VxembedApp);

int main(int argc, char** argv) {
  return wxEntry(argc, argv);
}
