/*
 * Lists the places a directory chooser offers and keeps a browsing model built on the process's
 * current directory. UserPlaces puts the root first, then home, then each visible subdirectory of
 * /mnt and of the user's media folders. DirectoryBrowser::GoTo resolves a path through
 * PathServices, enters it, lists its subdirectories in brackets and works out which place holds
 * it. ChooseDrive and OpenEntry both go through GoTo, so path_, directories_, drive_ and
 * lastShown_ change together and only when a move succeeds.
 */
#include "encoder/app/directory_browser.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vx::vxencode {

namespace fs = std::filesystem;

namespace {

// Whether `path` is `top` or lies beneath it.
bool Within(const std::string& path, const std::string& top) {
  // The root holds every absolute path. The general test below would need a '/' at index 1 and so
  // would reject "/home".
  if (top == "/") return !path.empty() && path[0] == '/';
  // A prefix match must end on a separator: "/mnt/usb" is within "/mnt" but "/mntx" is not.
  return path.compare(0, top.size(), top) == 0 &&
         (path.size() == top.size() || path[top.size()] == '/');
}

std::vector<std::string> Subdirectories(const std::string& path) {
  std::vector<std::string> names;
  std::error_code error;
  // Any iteration error ends the loop quietly, so a missing or unreadable directory gives an empty
  // list.
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    // Each entry gets its own error code. An entry whose type cannot be read is not counted as a
    // directory.
    std::error_code kindError;
    const std::string name = it->path().filename().string();
    if (!name.empty() && name[0] != '.' && it->is_directory(kindError)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::vector<Place> UserPlaces() {
  // The root is always place 0, which PlaceOf falls back to when nothing longer matches.
  std::vector<Place> places{{"/", "/"}};
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') {
    std::string path = fs::path(home).lexically_normal().string();
    // lexically_normal keeps a trailing separator ("/home/u/" stays so), and Place paths must not
    // end in one.
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path != "/") places.push_back({"~", path});
  }
  std::string user;
  // With no password entry the user name stays empty, and only /mnt is scanned.
  if (const passwd* entry = getpwuid(getuid())) user = entry->pw_name;
  std::vector<std::string> tops{"/mnt"};
  if (!user.empty()) {
    tops.push_back("/media/" + user);
    tops.push_back("/run/media/" + user);
  }
  for (const std::string& top : tops)
    for (const std::string& name : Subdirectories(top)) places.push_back({name, top + "/" + name});
  return places;
}

DirectoryBrowser::DirectoryBrowser(PathServices& paths, std::vector<Place> places)
    : paths_(paths), places_(std::move(places)) {}

size_t DirectoryBrowser::PlaceOf(const std::string& path) const {
  size_t best = 0, bestLength = 0;
  for (size_t i = 0; i < places_.size(); ++i) {
    // Using >= lets a later place of equal length win. For "/mnt/usb/a" with places "/" and
    // "/mnt/usb", the lengths 1 and then 8 pick /mnt/usb.
    if (Within(path, places_[i].path) && places_[i].path.size() >= bestLength) {
      best = i;
      bestLength = places_[i].path.size();
    }
  }
  return best;
}

bool DirectoryBrowser::GoTo(std::string_view path) {
  // An empty path means the current directory itself.
  const std::optional<std::string> full = paths_.FullPath(path.empty() ? "." : path);
  // Returning here leaves the whole state as it was.
  if (!full || paths_.ChangeDirectory(*full) != 0) return false;
  path_ = *full;
  directories_.clear();
  if (path_ != "/") directories_.push_back("[..]");
  for (const std::string& name : Subdirectories(path_)) directories_.push_back("[" + name + "]");
  drive_ = PlaceOf(path_);
  // This is remembered so that ChooseDrive can return to the same directory later.
  lastShown_[drive_] = path_;
  return true;
}

bool DirectoryBrowser::ChooseDrive(size_t index) {
  if (index >= places_.size()) return false;
  const auto last = lastShown_.find(index);
  // If the last directory shown can no longer be entered, the place's top is tried instead.
  if (last != lastShown_.end() && GoTo(last->second)) return true;
  return GoTo(places_[index].path);
}

bool DirectoryBrowser::OpenEntry(size_t index) {
  if (index >= directories_.size()) return false;
  const std::string& entry = directories_[index];
  // Strips the brackets, so "[..]" becomes "..". The name is relative to path_, which GoTo made
  // the current directory.
  return GoTo(std::string_view(entry).substr(1, entry.size() - 2));
}

std::vector<std::string> DirectoryBrowser::Drives() const {
  std::vector<std::string> drives;
  for (const Place& place : places_) drives.push_back("[-" + place.label + "-]");
  return drives;
}

}  // namespace vx::vxencode
