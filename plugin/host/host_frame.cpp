/*
 * Builds the host window, a vertical column of fixed-size site windows with a status bar, and
 * drives each plug-in instance through new instance, set window and one file stream.
 * StartInstances needs the frame shown, since each site's X id comes from its anchor. Plug-in
 * status text reaches the status bar through a file-scope frame pointer, which the close handler
 * clears after destroying the instances.
 */
#include "plugin/host/host_frame.h"

#include <wx/sizer.h>
#include <wx/statusbr.h>

#include <filesystem>

#include "ui/x11_window.h"

namespace vx {
namespace {

// The plug-in's panel when the page gives no size.
constexpr int kDefaultWidth = 320;
constexpr int kDefaultHeight = 210;

// The status sink is a plain function pointer with no context, so the frame it writes to is kept
// here; a later frame overwrites it.
HostFrame* statusFrame = nullptr;

void ShowStatus(const char* text) {
  if (statusFrame != nullptr) statusFrame->SetStatusText(wxString::FromUTF8(text));
}

}  // namespace

HostFrame::HostFrame(const std::string& title, PluginLibrary& library, std::vector<EmbedSite> sites)
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(title)),
      library_(library),
      sites_(std::move(sites)) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  for (EmbedSite& site : sites_) {
    const int width = site.element.width > 0 ? site.element.width : kDefaultWidth;
    const int height = site.element.height > 0 ? site.element.height : kDefaultHeight;
    site.window = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxSize(width, height));
    site.anchor = new wxWindow(site.window, wxID_ANY, wxPoint(0, 0), wxSize(1, 1));
    // The minimum size stops SetSizerAndFit from shrinking the site; with the 4-pixel border on
    // every side, a second 210-high site starts at 4 + 210 + 8 = 222.
    site.window->SetMinSize(wxSize(width, height));
    column->Add(site.window, 0, wxALL, 4);
  }
  CreateStatusBar();
  statusFrame = this;
  SetStatusSink(ShowStatus);
  SetSizerAndFit(column);
  Bind(wxEVT_CLOSE_WINDOW, &HostFrame::OnCloseWindow, this);
}

void HostFrame::StartInstances() {
  const NpPluginFunctions& plugin = library_.Functions();
  const std::string mimeType = library_.MimeType();
  for (EmbedSite& site : sites_) {
    std::vector<char*> names, values;
    for (auto& [name, value] : site.element.attributes) {
      names.push_back(name.data());
      values.push_back(value.data());
    }
    // The name and value pointers point into the strings of site.element, which stay in sites_ for
    // the frame's life; a refused instance keeps created false, so DestroyInstances skips it.
    if (plugin.newInstance(mimeType.c_str(), &site.instance, kNpEmbedded,
                           static_cast<int16_t>(names.size()), names.data(), values.data(),
                           nullptr) != kNpOk) {
      SetStatusText("vxembed: the plug-in refused an instance");
      continue;
    }
    site.created = true;
    const wxSize size = site.window->GetClientSize();
    // The plug-in gets an X window of the site, as a browser gives it: its anchor's, which
    // is hidden once it has the id (it only names the site).
    site.npWindow.window = reinterpret_cast<void*>(X11WindowId(site.anchor, true));
    site.anchor->Hide();
    site.npWindow.width = static_cast<uint32_t>(size.x);
    site.npWindow.height = static_cast<uint32_t>(size.y);
    site.npWindow.clipRect = {0, 0, static_cast<uint16_t>(size.y), static_cast<uint16_t>(size.x)};
    plugin.setWindow(&site.instance, &site.npWindow);
    if (site.cachedFile.empty()) {
      SetStatusText(wxString::FromUTF8("vxembed: not a local file: " + site.element.src));
      continue;
    }
    NpStream stream{};
    stream.url = site.element.src.c_str();
    std::error_code error;
    stream.end = static_cast<uint32_t>(std::filesystem::file_size(site.cachedFile, error));
    uint16_t streamType = kNpStreamNormal;
    // The stream is offered as not seekable; no writes are ever made, so a plug-in that keeps the
    // normal type gets no data, yet the stream is still ended as done.
    if (plugin.newStream(&site.instance, mimeType.c_str(), &stream, 0, &streamType) != kNpOk)
      continue;
    if (streamType == kNpStreamAsFile || streamType == kNpStreamAsFileOnly)
      plugin.streamAsFile(&site.instance, &stream, site.cachedFile.c_str());
    plugin.destroyStream(&site.instance, &stream, kNpReasonDone);
  }
}

void HostFrame::DestroyInstances() {
  for (EmbedSite& site : sites_) {
    if (!site.created) continue;
    site.created = false;
    library_.Functions().destroy(&site.instance, nullptr);
  }
}

void HostFrame::OnCloseWindow(wxCloseEvent&) {
  // Leaving the page: every instance ends (a run stops at once), then the window.
  DestroyInstances();
  // The instances end while the sink still reaches this frame, so their last messages can show;
  // the pointer is cleared before Destroy releases the frame.
  SetStatusSink(nullptr);
  statusFrame = nullptr;
  Destroy();
}

}  // namespace vx
