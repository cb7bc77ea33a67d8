#include "plugin/plugin_view.h"

#include <wx/button.h>
#include <wx/frame.h>

#include <array>

#include "plugin/netscape_plugin.h"
#include "ui/x11_window.h"

namespace vx {

namespace npvxplay_res {
// The plug-in's resource files compiled into the library, found by file name.
std::span<const uint8_t> FindResource(std::string_view name);
}  // namespace npvxplay_res

namespace {

// The player's layout entries, in the order the plug-in's table holds them from 54500 on.
constexpr std::array<int, 67> kPlayerLayoutEntries = {
    18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
    42, 43, 44, 45, 46, 47, 48, 49, 58, 59, 60, 61, 66, 67, 68, 69, 70, 71, 73, 74, 75, 76, 77,
    78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98};
constexpr int kFirstLayoutEntry = 54500;
constexpr int kRetryOpenEntry = 54000;

}  // namespace

bool LoadPluginResources(PluginResources& resources) {
  resources.strings = LoadStringTable(npvxplay_res::FindResource);
  // The layout reader knows the player's numbers: the plug-in's entries are renumbered.
  std::string renumbered;
  for (size_t i = 0; i < kPlayerLayoutEntries.size(); ++i) {
    if (auto text = resources.strings.Find(kFirstLayoutEntry + static_cast<int>(i)))
      renumbered += std::to_string(kPlayerLayoutEntries[i]) + " " + std::string(*text) + "\n";
  }
  for (int id = 58000; id <= 58008; ++id) {
    if (auto text = resources.strings.Find(id))
      renumbered += std::to_string(id) + " " + std::string(*text) + "\n";
  }
  ReadPanelLayout(StringTable(renumbered), resources.layout);
  constexpr PanelBitmapNames kNames{
      "16000", "16001", {"16002", "16003", "16004", "16005", "16006", "16007", "16008", "16009"}};
  // The About box's picture: the first animation frame at 32 × 32.
  const wxBitmap frame = LoadBitmap(npvxplay_res::FindResource, "16002");
  if (frame.IsOk()) resources.aboutPicture = wxBitmap(frame.ConvertToImage().Scale(32, 32));
  return LoadPanelBitmaps(npvxplay_res::FindResource, kNames, resources.bitmaps);
}

CPluginView::CPluginView(PlaybackServices services, const PluginResources& resources)
    : services_(services), resources_(resources) {
  target_ = services_.queue.Register([this](const Message& message) { OnMessage(message); });
}

CPluginView::~CPluginView() {
  services_.queue.Unregister(target_);
  if (about_ != nullptr) about_->Destroy();
  // The panel goes first: its engine ends any run it has, then the windows holding it.
  delete view_;
  delete parking_;
}

void CPluginView::LetGo() {
  if (attached_ == nullptr) return;
  // The browser's window may go away: the panel waits in a hidden frame of its own.
  if (parking_ == nullptr) parking_ = new wxFrame(nullptr, wxID_ANY, kPluginCaption);
  view_->Reparent(parking_);
  attached_ = nullptr;
}

void CPluginView::Attach(const NpWindow* window) {
  LetGo();
  if (window == nullptr || window->window == nullptr) return;
  // The window named is the browser's anchor in the area of the instance: the panel goes into
  // that area, the anchor's parent. (On GTK 3 wx windows inside a window that has an X window
  // of its own are never painted, so the area itself has none.)
  wxWindow* anchor =
      FindWindowByX11Id(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window->window)));
  if (anchor == nullptr || anchor->GetParent() == nullptr) return;
  attached_ = anchor->GetParent();
  if (view_ == nullptr) {
    PlaybackOptions options{"Wave File Error", [] {}};
    view_ = new CVocrixView(attached_, services_, path_, resources_.layout, resources_.bitmaps,
                            atoms_, std::move(options));
    view_->Engine().SetRetryOpenText(resources_.strings.Text(
        kRetryOpenEntry, "Initialize Failed!!\nRetry Open WaveOutDevice(y/n)?"));
    view_->SetShowAbout([this] { ShowAbout(); });
  } else {
    view_->Reparent(attached_);
  }
  view_->Move(0, 0);
  view_->Show();
  attached_->Refresh();
  if (!initialised_) {
    initialised_ = true;
    view_->OnInitialUpdate();
  }
  attached_->Update();
}

void CPluginView::OpenFile(const std::string& path, bool autoPlay) {
  path_.SetPath(path);
  if (path.empty() || view_ == nullptr) return;
  view_->EnablePlay(true);
  view_->EnableStop(false);
  if (view_->Slider() != nullptr) view_->Slider()->Enable();
  PlaybackEngine& engine = view_->Engine();
  engine.PreRead();
  engine.RequestStop();
  if (autoPlay) services_.queue.Post(engine.Target(), kMsgPlayRequest);
}

void CPluginView::ShowAbout() {
  if (about_ != nullptr) return;
  AboutText text;
  text.caption = "About Vocrix Player";
  text.product = "Vocrix Plug-in Player for Netscape";
  text.version = "Beta Version 0.3";
  text.maker = "Made by the Vocrix developers";
  text.icon = resources_.aboutPicture;
  about_ = new AboutDialog(view_, text);
  // OK closes the box by the panel's close-about message; Escape does nothing.
  about_->SetEscapeId(wxID_NONE);
  about_->Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) { services_.queue.Post(target_, kMsgCloseAboutBox, 1); }, wxID_OK);
  about_->Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent&) {});
  about_->Show();
}

void CPluginView::OnMessage(const Message& message) {
  if (message.id != kMsgCloseAboutBox || about_ == nullptr) return;
  about_->Destroy();
  about_ = nullptr;
}

}  // namespace vx
