/*
 * Copies the stored encoder options into the ConversionOptions that each conversion job is given.
 */
#include "encoder/app/encoder_options.h"

namespace vx::vxencode {

ConversionOptions EncoderOptions::ForJob() const {
  ConversionOptions job;
  job.overwriteCheck = overwriteCheck;
  job.directoryMode = directoryMode;
  job.stereoChannel = stereoChannel;
  job.rateMode = rateMode;
  job.saveDirectory = saveDirectory;
  return job;
}

}  // namespace vx::vxencode
