#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The attributes of the page's embedding element, copied when an instance is created. Names
// are kept lower-cased (A–Z only), values unchanged, in a search tree ordered by name whose
// root is the first attribute; an attribute whose name is already present is dropped. With
// no attributes the table holds one entry with empty name and value.
class ParameterTable {
 public:
  // Longest name a lookup takes; a longer name is never found.
  static constexpr size_t kMaxNameLength = 255;

  // `names` and `values` are the browser's arrays of C strings, `count` long (a negative
  // count is none). An entry whose name is null is skipped; a null value is empty.
  ParameterTable(int count, const char* const* names, const char* const* values);

  // The value of `name` (any case), or null when there is none.
  const std::string* Find(std::string_view name) const;
  // True only for the value exactly "true"; `fallback` when the name is missing.
  bool FindBool(std::string_view name, bool fallback) const;

  struct Entry {
    std::string name;
    std::string value;
    int32_t smaller = -1;  // index of the subtree of smaller names, -1 when none
    int32_t larger = -1;
  };
  // The entries in the order they were kept; entry 0 is the root.
  std::span<const Entry> Entries() const { return entries_; }

 private:
  void Insert(std::string name, std::string value);

  std::vector<Entry> entries_;
};

// `text` with A–Z turned into a–z; every other byte stays.
std::string LowerAsciiLetters(std::string_view text);

}  // namespace vx
