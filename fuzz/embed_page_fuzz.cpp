// Feeds arbitrary pages to the host's <embed> parser and every source it finds to the
// local-path resolution and the type check.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plugin/host/embed_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  for (const vx::EmbedElement& embed : vx::FindEmbeds(page)) {
    (void)vx::LocalSourcePath(embed.src, "/pages");
    (void)vx::EmbedIsFor(embed, "audio/x-vocrix", "vxs,cht");
  }
  return 0;
}
