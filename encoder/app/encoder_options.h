#pragma once

#include <string>

#include "encoder/pipeline/conversion_job.h"

namespace vx::vxencode {

// The file encoder's options for the running program; every start begins with these values.
struct EncoderOptions {
  bool overwriteCheck = true;
  DirectoryMode directoryMode = DirectoryMode::kSameDirectory;
  StereoChannel stereoChannel = StereoChannel::kLeft;
  int rateMode = 0;  // 0 full rate, 1 half rate
  std::string saveDirectory;

  ConversionOptions ForJob() const;
};

// What the options window ("Setting Option") does with the options while it is open. The
// radio choices (directory mode, channel, rate) take effect when clicked, so Cancel keeps
// them, and so is a directory picked with the directory chooser; the overwrite box, ticked at
// every opening, and the typed directory are stored on OK.
class OptionsForm {
 public:
  explicit OptionsForm(EncoderOptions& options) : options_(options) {}

  // The box shown ticked; the directory field and its Select button are enabled only for
  // directory mode 2.
  bool OverwriteBoxAtOpening() const { return true; }
  bool DirectoryFieldEnabled() const {
    return options_.directoryMode == DirectoryMode::kSaveDirectory;
  }

  void ChooseDirectoryMode(DirectoryMode mode) { options_.directoryMode = mode; }
  void ChooseChannel(StereoChannel channel) { options_.stereoChannel = channel; }
  void ChooseRate(int rateMode) { options_.rateMode = rateMode; }
  // The directory chooser's OK: its path is the save directory at once.
  void ChooseSaveDirectory(const std::string& path) { options_.saveDirectory = path; }
  void Accept(bool overwriteTicked, const std::string& typedDirectory) {
    options_.overwriteCheck = overwriteTicked;
    options_.saveDirectory = typedDirectory;
  }

  const EncoderOptions& Options() const { return options_; }

 private:
  EncoderOptions& options_;
};

}  // namespace vx::vxencode
