#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "encoder/pipeline/conversion_job.h"
#include "io/byte_stream.h"
#include "platform/prompter.h"

namespace vx::vxencode {

// The files waiting to be converted, as the file list window shows them: one entry a file,
// its format ("%5.1fKHz %2dBits %s"), a tab, then its full path.
class FileList {
 public:
  static constexpr size_t kMaxEntries = 256;

  // The entry text of an admitted file.
  static std::string EntryText(const std::string& quality, const std::string& path);
  // The path of an entry: everything after its first tab (a path may hold blanks).
  static std::string EntryPath(const std::string& entry);

  enum class Added { kAdded, kDuplicate, kFull };
  // Adds an entry unless one of the same text (compared without regard to case) is listed
  // or the list holds kMaxEntries.
  Added Add(const std::string& entry);
  // Removes the entries at `indices` (any order; indices past the end are ignored).
  void Remove(std::vector<size_t> indices);
  void RemoveAt(size_t index) { Remove({index}); }

  const std::vector<std::string>& Entries() const { return entries_; }
  size_t Size() const { return entries_.size(); }

 private:
  std::vector<std::string> entries_;
};

// Adds chosen files in order: each goes through the pipeline's source admission; a refused
// file shows its "Sorry..." message with OK (go on with the next path) and Cancel (stop
// adding); duplicates are dropped silently; a full list stops the adding with a message.
// Returns the number of entries added.
size_t AddChosenFiles(FileList& list, FileOpener& files, Prompter& prompter,
                      const std::vector<std::string>& paths);

// The message shown once when the list cannot take more files.
inline constexpr const char* kListFullMessage = "The list is full: at most 256 files.";

// Converts the list top to bottom with `job`: each entry is prepared with `options`; Go runs
// `convert` (the progress window around RunConversion): Converted removes the entry, Failed
// ends the batch; Skip goes on with the next entry, Stop ends the batch. The entry count is
// read afresh at each step. Returns the number of files converted.
size_t ConvertList(FileList& list, ConversionJob& job, const ConversionOptions& options,
                   const std::function<ConversionResult()>& convert);

}  // namespace vx::vxencode
