/*
 * Sends each file dialog either to wx or, when the answers variable was set at construction, to a
 * line of the answers file. One counter serves all three kinds of dialog, so lines are used in
 * call order whatever the kind.
 */
#include "ui/program_file_chooser.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace vx {

ProgramFileChooser::ProgramFileChooser() {
  if (const char* path = std::getenv(kChooserAnswersVariable)) answersPath_ = path;
}

std::optional<std::string> ProgramFileChooser::ChooseOpenFile(const OpenFileRequest& request) {
  if (!answersPath_.empty()) return ScriptedAnswer();
  return dialogs_.ChooseOpenFile(request);
}

std::optional<std::string> ProgramFileChooser::ChooseSaveFile(const SaveFileRequest& request) {
  if (!answersPath_.empty()) return ScriptedAnswer();
  return dialogs_.ChooseSaveFile(request);
}

std::optional<std::vector<std::string>> ProgramFileChooser::ChooseOpenFiles(
    const OpenFileRequest& request) {
  if (answersPath_.empty()) return dialogs_.ChooseOpenFiles(request);
  const std::optional<std::string> line = ScriptedAnswer();
  if (!line) return std::nullopt;
  std::vector<std::string> paths;
  // Pieces split at tabs, empty ones dropped: "a\t\tb" gives {"a", "b"}, and a line of only tabs
  // gives an empty list rather than Cancel.
  for (size_t start = 0; start <= line->size();) {
    const size_t tab = std::min(line->find('\t', start), line->size());
    if (tab > start) paths.push_back(line->substr(start, tab - start));
    start = tab + 1;
  }
  return paths;
}

std::optional<std::string> ProgramFileChooser::ScriptedAnswer() {
  // The turn is used up before reading, so a missing or short file still moves later dialogs on.
  const size_t index = asked_++;
  std::ifstream answers(answersPath_);
  std::string line;
  for (size_t i = 0; std::getline(answers, line); ++i) {
    if (i < index) continue;
    // An empty line is Cancel; running out of lines also ends in Cancel below.
    if (line.empty()) return std::nullopt;
    return line;
  }
  return std::nullopt;
}

}  // namespace vx
