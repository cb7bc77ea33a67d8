/*
 * Keeps the files waiting for conversion as "format<tab>path" entries and runs the two batch
 * operations over them. AddChosenFiles passes each path through AdmitSource and then
 * FileList::Add, and uses the Prompter when a file is refused or the list is full. ConvertList
 * prepares each entry with the job and removes each one that converts. Afterwards the list holds
 * only entries that were skipped, failed or never reached.
 */
#include "encoder/app/file_list.h"

#include <algorithm>
#include <cctype>

#include "encoder/pipeline/source_admission.h"

namespace vx::vxencode {

namespace {

// Compares case-blind byte by byte. The cast to unsigned char is needed because tolower on a
// negative char is undefined.
bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string FileList::EntryText(const std::string& quality, const std::string& path) {
  return quality + "\t" + path;
}

std::string FileList::EntryPath(const std::string& entry) {
  const size_t tab = entry.find('\t');
  // An entry with no tab has an empty path, and ConvertList passes over such entries.
  return tab == std::string::npos ? std::string() : entry.substr(tab + 1);
}

FileList::Added FileList::Add(const std::string& entry) {
  // The duplicate test runs first, so a duplicate offered to a full list reports kDuplicate, not
  // kFull.
  for (const std::string& listed : entries_)
    if (SameText(listed, entry)) return Added::kDuplicate;
  if (entries_.size() >= kMaxEntries) return Added::kFull;
  entries_.push_back(entry);
  return Added::kAdded;
}

void FileList::Remove(std::vector<size_t> indices) {
  // Erasing from the highest index down keeps the remaining indices valid: {1,3} erases 3, then 1.
  std::sort(indices.begin(), indices.end(), std::greater<>());
  // Repeats are dropped so that one index is not erased twice, which would remove its neighbour.
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  for (size_t index : indices)
    if (index < entries_.size()) entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(index));
}

size_t AddChosenFiles(FileList& list, FileOpener& files, Prompter& prompter,
                      const std::vector<std::string>& paths) {
  size_t added = 0;
  for (const std::string& path : paths) {
    const SourceAdmission admission = AdmitSource(files, path);
    if (!admission.admitted) {
      // Cancel stops the rest of the paths; OK goes on to the next one.
      if (prompter.MessageBox(admission.refusal, "", PromptButtons::kOkCancel,
                              PromptIcon::kWarning) == kAnswerCancel)
        break;
      continue;
    }
    const FileList::Added result = list.Add(FileList::EntryText(admission.quality, path));
    if (result == FileList::Added::kFull) {
      prompter.MessageBox(kListFullMessage, "", PromptButtons::kOk, PromptIcon::kWarning);
      break;
    }
    // A duplicate neither counts nor stops the adding.
    if (result == FileList::Added::kAdded) ++added;
  }
  return added;
}

size_t ConvertList(FileList& list, ConversionJob& job, const ConversionOptions& options,
                   const std::function<ConversionResult()>& convert) {
  size_t converted = 0;
  // The index advances only on a skip. After a removal the same index already holds the next
  // entry.
  for (size_t index = 0; index < list.Size();) {
    const std::string path = FileList::EntryPath(list.Entries()[index]);
    if (path.empty()) {  // an entry without a path is passed over
      ++index;
      continue;
    }
    const JobAnswer answer = job.PrepareJob(options, path);
    if (answer == JobAnswer::kStop) break;
    if (answer == JobAnswer::kSkip) {
      ++index;
      continue;
    }
    // A failed conversion leaves its entry in the list and ends the batch.
    if (convert() != ConversionResult::kConverted) break;
    list.RemoveAt(index);  // the next entry moves up into its place
    ++converted;
  }
  return converted;
}

}  // namespace vx::vxencode
