/*
 * Finds a type's table row by exact, case-sensitive extension match.
 */
#include "pdf/image/image_types.h"

namespace qb::pdf {

const ImageTypeInfo* ImageTypeOfExtension(const std::string& extension) {
  for (const ImageTypeInfo& t : kImageTypes)
    if (extension == t.extension) return &t;
  return nullptr;
}

}  // namespace qb::pdf
