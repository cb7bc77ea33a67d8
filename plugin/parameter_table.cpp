/*
 * Builds a lookup of the embedding element's attributes as a binary search tree held in a vector
 * and linked by indices. The constructor lower-cases each name and inserts it, keeping the first
 * of any duplicate. Find lower-cases the query and walks the tree from entry 0, and FindBool
 * builds on Find.
 */
#include "plugin/parameter_table.h"

namespace vx {

std::string LowerAsciiLetters(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

ParameterTable::ParameterTable(int count, const char* const* names, const char* const* values) {
  for (int i = 0; i < count && names != nullptr; ++i) {
    if (names[i] == nullptr) continue;
    // A null values array or a null value gives an empty string, so every kept name has a value.
    const char* value = values != nullptr && values[i] != nullptr ? values[i] : "";
    Insert(LowerAsciiLetters(names[i]), value);
  }
  // This placeholder root keeps entries_[0] valid, so Find never needs a check for an empty table.
  if (entries_.empty()) entries_.push_back(Entry{});
}

void ParameterTable::Insert(std::string name, std::string value) {
  if (entries_.empty()) {
    entries_.push_back(Entry{std::move(name), std::move(value)});
    return;
  }
  int32_t node = 0;
  for (;;) {
    Entry& entry = entries_[static_cast<size_t>(node)];
    const int order = name.compare(entry.name);
    // Example: SRC, AutoPlay, src gives root src with autoplay as its smaller child, and the
    // second src is dropped.
    if (order == 0) return;  // the first attribute of a name wins
    int32_t& child = order < 0 ? entry.smaller : entry.larger;
    if (child < 0) {
      child = static_cast<int32_t>(entries_.size());
      entries_.push_back(Entry{std::move(name), std::move(value)});
      return;
    }
    node = child;
  }
}

const std::string* ParameterTable::Find(std::string_view name) const {
  if (name.size() > kMaxNameLength) return nullptr;
  const std::string key = LowerAsciiLetters(name);
  int32_t node = 0;
  while (node >= 0) {
    const Entry& entry = entries_[static_cast<size_t>(node)];
    const int order = key.compare(entry.name);
    if (order == 0) return &entry.value;
    node = order < 0 ? entry.smaller : entry.larger;
  }
  return nullptr;
}

bool ParameterTable::FindBool(std::string_view name, bool fallback) const {
  const std::string* value = Find(name);
  if (value == nullptr) return fallback;
  // The comparison is exact and case-sensitive: TRUE or True gives false.
  return *value == "true";
}

}  // namespace vx
