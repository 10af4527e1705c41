// The served page's files, built into the binary (src/serve/page): the page
// works with no other file and no other site.
#pragma once

#include <cstddef>

namespace qvd::serve {

struct PageAsset {
  const char* Path;       // as requested: "/", "/app.js", ...
  const char* MediaType;  // the Content-Type sent
  const char* Bytes;
  std::size_t Size;
};

extern const PageAsset PageAssets[];
extern const std::size_t PageAssetCount;

}  // namespace qvd::serve
