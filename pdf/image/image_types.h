// The image types the program converts: the one table the loaders, the
// builds, the console and the file list read.
#pragma once

#include <string>

namespace qb::pdf {

struct ImageTypeInfo {
  const char* extension;    // lower case, without the dot
  const char* loader_type;  // the type PDF_load_image takes
  const char* filter_text;  // the build panel's filter box
};

// In the order of the build panel's filter boxes.
inline constexpr ImageTypeInfo kImageTypes[] = {
    {"jpg", "jpeg", "Show .jpg "}, {"bmp", "bmp", "Show .bmp "},
    {"gif", "gif", "Show .gif"},   {"tif", "tiff", "Show .tiff"},
    {"png", "png", "Show .png"},
};
inline constexpr int kImageTypeCount =
    static_cast<int>(sizeof kImageTypes / sizeof kImageTypes[0]);

// The row of a lower-case extension; null when the type is not converted.
const ImageTypeInfo* ImageTypeOfExtension(const std::string& extension);

}  // namespace qb::pdf
