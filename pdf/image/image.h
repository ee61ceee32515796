// What an image loader hands the writer: the image dictionary's facts and a
// producer of the stream bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/base/sink.h"

namespace qb::pdf {

enum class ColorSpace { Gray, RGB, CMYK, Indexed };

// Decoded images larger than this are refused before any allocation.
constexpr uint64_t kMaxDecodedBytes = uint64_t(1) << 30;

// What a loader keeps between the loads of one document, such as an open
// multi-page file, so that loading its pages in turn does not reopen and
// rescan it. Each loader checks that the cache is its own and still valid.
class LoaderCache {
 public:
  virtual ~LoaderCache() = default;
};

class PageBuffers;

struct LoadOptions {
  int page = 1;  // TIFF page, counted from 1
  // false in a PDF 1.3 document: compose over white
  bool allow_soft_mask = true;
  // Samples deeper than 8 bits kept at 16 where the document's version
  // allows them (PDF 1.5); otherwise reduced to 8.
  bool allow_16_bits = false;
  // Where a loader says why it refuses a file it could read, when the
  // reason is one the user can act on (floating-point samples, a JPEG
  // precision the library does not decode); may be null.
  std::string* refusal = nullptr;
  std::unique_ptr<LoaderCache>* cache = nullptr;  // null: nothing kept
  PageBuffers* buffers = nullptr;  // where decoded pages get their memory
  // TIFF pages decoding to more bytes are read a band at a time as they
  // are written instead of being refused.
  uint64_t max_decoded_in_memory = kMaxDecodedBytes;
  // false: PNG and TIFF pages are decoded even where their data could be
  // passed through, for a reader of the pixels (JPEG files stay encoded).
  bool keep_encoded = true;
};

class ImageData {
 public:
  virtual ~ImageData() = default;
  // Writes the stream bytes: already encoded when the image's filter is set,
  // otherwise raw rows (the writer deflates them). False on a read error.
  virtual bool Write(Sink& out) = 0;
  // The stream bytes when they are held in memory, so that a worker can
  // take them; null otherwise.
  virtual std::vector<uint8_t>* Bytes() { return nullptr; }
  // Replaces `out` with the stream bytes, for a worker to encrypt them.
  // False on a read error.
  bool ReadAll(std::vector<uint8_t>& out);
  // The number of bytes Write gives, when ReadRange can read them from a
  // file of the data's own, so that a worker thread may read them while
  // the caller loads the next image; 0 otherwise.
  virtual uint64_t Size() const { return 0; }
  // The number of bytes Write gives when it is known before writing, so
  // that the stream's length can go in its dictionary; 0 otherwise.
  virtual uint64_t Length() const { return Size(); }
  // Bytes [offset, offset + size) of what Write gives. False on a read
  // error.
  virtual bool ReadRange(uint64_t /*offset*/, uint8_t* /*out*/,
                         size_t /*size*/) {
    return false;
  }
};

struct LoadedImage {
  int width = 0;
  int height = 0;
  double dpi_x = 0;  // 0 when the file states none
  double dpi_y = 0;
  ColorSpace color_space = ColorSpace::RGB;
  ColorSpace palette_base = ColorSpace::RGB;  // for Indexed
  std::vector<uint8_t> palette;               // for Indexed
  int bits_per_component = 8;
  std::string filter;        // "", "DCTDecode", "FlateDecode", "CCITTFaxDecode"
  std::string decode_parms;  // dictionary body, e.g. "/Predictor 15 /Columns 8"
  std::string decode;        // array body, e.g. "1 0 1 0 1 0 1 0"
  std::vector<int> color_key;  // /Mask ranges: min max per component
  std::unique_ptr<ImageData> data;
  // Alpha rows, width x height samples of soft_mask_bits (16-bit ones big
  // endian), when the image carries one.
  std::vector<uint8_t> soft_mask;
  int soft_mask_bits = 8;
  // The same rows read as they are written, for a page too large to hold.
  std::unique_ptr<ImageData> soft_mask_data;
  // How the stored rows are meant to be shown (TIFF and EXIF values, 1 to
  // 8); width and height above stay those of the stored rows.
  int orientation = 1;
  // The ICC profile the file carries, as it is: the document checks it and
  // keeps the device space when it does not fit.
  std::vector<uint8_t> icc_profile;
  // The profile's stream, for colour_space (or the palette's base); 0 for
  // the device space.
  int icc_object = 0;
  // Decoded far beyond its file's size (directories sharing one strip):
  // no other page is decoded while this one is held.
  bool held_alone = false;
};

// Each loader returns false (and never throws) when the file is unreadable,
// not of its type, or the page does not exist.
bool LoadJpeg(const std::string& path, const LoadOptions& opt,
              LoadedImage& out);
bool LoadPng(const std::string& path, const LoadOptions& opt, LoadedImage& out);
bool LoadGif(const std::string& path, const LoadOptions& opt, LoadedImage& out);
bool LoadBmp(const std::string& path, const LoadOptions& opt, LoadedImage& out);
bool LoadTiff(const std::string& path, const LoadOptions& opt,
              LoadedImage& out);

}  // namespace qb::pdf
