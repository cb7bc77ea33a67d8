#pragma once

#include <cstddef>
#include <span>
#include <type_traits>

namespace vx {

// Offers `entry` to the list ranked[0 .. count) of the best entries offered so far, at most
// ranked.size() of them, best first by the strict order `better`, the earlier offered first
// among equals: the entry joins after every entry it is not better than, the last falling out
// of a full list; an entry not better than a full list's last leaves it as it is. The searches
// keep their few best candidates this way.
template <typename Entry, size_t Extent, typename Better>
[[gnu::always_inline]] inline void KeepRanked(std::span<Entry, Extent> ranked, size_t& count,
                                              const std::type_identity_t<Entry>& entry,
                                              Better better) {
  const size_t capacity = ranked.size();
  if (count == capacity && !better(entry, ranked[capacity - 1])) return;
  size_t at = count < capacity ? count++ : capacity - 1;
  for (; at > 0 && better(entry, ranked[at - 1]); --at) ranked[at] = ranked[at - 1];
  ranked[at] = entry;
}

}  // namespace vx
