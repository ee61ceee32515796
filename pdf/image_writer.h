// Writes a loaded image as an image XObject (and its soft mask) through the
// writer, streaming the pixel data.
#pragma once

#include <string>

#include "pdf/image/image.h"
#include "pdf/writer.h"

namespace qb::pdf {

// Why an image cannot be written; empty when it can.
std::string CheckImage(const LoadedImage& image);

// The dictionary bodies, without /Length; the image's own filter is
// included, a deflate added by the writer is not. `smask` 0 for none.
std::string ImageDictionary(Writer& writer, int object,
                            const LoadedImage& image, int smask);
std::string SoftMaskDictionary(const LoadedImage& image);
// Colour components per pixel (1 for Indexed).
int ComponentsOf(const LoadedImage& image);
// Components of the colours shown (a palette's base for Indexed): what a
// profile for the image must describe.
int ColorComponentsOf(const LoadedImage& image);
// "/DeviceGray", "/DeviceRGB" or "/DeviceCMYK".
const char* DeviceSpaceName(int components);

// The distance PNG row filters look back in the image's decoded rows (a
// pixel's bytes), or 0 where the rows deflate better as they are: packed
// pixels and palette indices, whose magnitudes mean nothing.
size_t RowFilterStep(const LoadedImage& image, int level);
// Bytes per decoded row.
size_t RowBytes(const LoadedImage& image);
// The /DecodeParms entry, with its leading blank, for PNG-filtered rows.
std::string RowFilterParms(int colors, int bits, int columns);

// Writes the XObject as object `object`. `level` deflates raw data. False
// when the image's data could not be read; the object is then complete but
// unusable. Output failures raise PdfError.
bool WriteImage(Writer& writer, int object, LoadedImage& image, int level,
                bool allow_soft_mask);

}  // namespace qb::pdf
