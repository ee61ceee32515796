#include "pdf/image/image_types.h"

namespace qb::pdf {

const ImageTypeInfo* ImageTypeOfExtension(const std::string& extension) {
  for (const ImageTypeInfo& t : kImageTypes)
    if (extension == t.extension) return &t;
  return nullptr;
}

std::string ImageExtensionList(const char* separator, const char* last) {
  std::string list;
  for (int i = 0; i < kImageTypeCount; ++i) {
    if (i > 0) list += i + 1 == kImageTypeCount ? last : separator;
    list += kImageTypes[i].extension;
  }
  return list;
}

}  // namespace qb::pdf
