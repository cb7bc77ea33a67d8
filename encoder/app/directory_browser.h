#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_services.h"

namespace vx::vxencode {

// A place the directory chooser lists as a drive: the file system's root, the user's home and
// the mount points of removable media the user sees. Shown as "[-<label>-]".
struct Place {
  std::string label;  // "/", "~", or the mount point's name
  std::string path;   // absolute, without a closing separator except for "/"
};

// The places of the running system: the root, the home directory and every directory under
// /media/<user>, /run/media/<user> and /mnt.
std::vector<Place> UserPlaces();

// The directory chooser's model ("Select Save Directory"): it works on the process's current
// directory, as the save-directory tests do, so it opens where it was left.
class DirectoryBrowser {
 public:
  DirectoryBrowser(PathServices& paths, std::vector<Place> places);

  // Makes `path` (relative to the current directory; empty for the current directory itself)
  // the current directory and lists it. False, with nothing changed, when the path cannot be
  // made full or entered.
  bool GoTo(std::string_view path);
  // A drive entry: goes to the directory last shown within that place, else its top.
  bool ChooseDrive(size_t index);
  // Double-click on a directory entry: goes to its name without the brackets.
  bool OpenEntry(size_t index);

  const std::string& Path() const { return path_; }
  // "[..]" (not at the root), then "[name]" for each subdirectory in name order; names
  // starting with a dot are hidden, as the desktop's file dialogs hide them.
  const std::vector<std::string>& Directories() const { return directories_; }
  // "[-<label>-]" for each place.
  std::vector<std::string> Drives() const;
  // The place holding the current directory (the longest place path that contains it).
  size_t CurrentDrive() const { return drive_; }

 private:
  size_t PlaceOf(const std::string& path) const;

  PathServices& paths_;
  std::vector<Place> places_;
  std::map<size_t, std::string> lastShown_;  // place -> the directory last shown in it
  std::string path_;
  std::vector<std::string> directories_;
  size_t drive_ = 0;
};

}  // namespace vx::vxencode
