#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx {

// One `<embed>` element of a page: every attribute as the page wrote it (name and value, in
// page order, character references in values resolved), and the ones the host reads itself.
struct EmbedElement {
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string src;
  std::string type;
  int width = 0;  // pixels; 0 when the page gives none or no number
  int height = 0;
};

// Elements take at most this many attributes (the browser hands their count over as a 16-bit
// number); later ones are dropped.
inline constexpr size_t kMaxEmbedAttributes = 1024;
// A width or height above this is held at it.
inline constexpr int kMaxEmbedExtent = 4096;

// Every `<embed>` element of an HTML text, in page order. Tag and attribute names are
// matched in any case; comments are skipped; values may be in double or single quotes or
// bare; an element cut off by the end of the text still counts with what it has.
std::vector<EmbedElement> FindEmbeds(std::string_view html);

// Where an element's source is on this machine: a path relative to the page's directory, an
// absolute path, or a `file:` URL (file:/p, file:///p, file://localhost/p, with %-escapes).
// None for other URLs (the host fetches nothing from a network) and for an empty source.
std::optional<std::string> LocalSourcePath(std::string_view src, std::string_view pageDirectory);

// True when the element is for the MIME type `mimeType` with the file extensions
// `extensions` ("vxs,cht"): by its type attribute, or, without one, by its source's
// extension (any case).
bool EmbedIsFor(const EmbedElement& embed, std::string_view mimeType, std::string_view extensions);

}  // namespace vx
