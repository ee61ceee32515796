// The "libdeflate floor" of a set of images: the time one thread takes to
// deflate their raw pixels (as the file's own decoder delivers them) at a
// level, decoding not counted. The runner prints every tool's time against
// it. Run: qb_deflate_floor [-LEVEL] FILE...  (png, gif, bmp, tif)
#include <gif_lib.h>
#include <libdeflate.h>
#include <png.h>
#include <tiffio.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pdf/image/image.h"

namespace {

using Pixels = std::vector<std::vector<uint8_t>>;  // one buffer per page

// True when s ends with tail. For "scan.tiff" the test with ".tif" compares "tiff" against ".tif"
// and fails, so the caller also tests ".tiff".
bool EndsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Decodes the whole PNG as libpng delivers it and appends it as one page: height rows of
// png_get_rowbytes bytes each, in one buffer.
bool ReadPng(const std::string& path, Pixels& out) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"),
                                          std::fclose);
  if (!f) return false;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
  // libpng jumps back here on any read error. The read structs are freed, the file is closed by
  // its unique_ptr, and false is returned with nothing appended.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f.get());
  png_read_info(png, info);
  // Makes png_read_image return the finished rows of an interlaced image instead of its passes.
  // Rowbytes is read after png_read_update_info so that it matches these rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  size_t stride = png_get_rowbytes(png, info);
  size_t height = png_get_image_height(png, info);
  pixels.resize(stride * height);
  for (size_t y = 0; y < height; ++y) rows.push_back(&pixels[y * stride]);
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  out.push_back(std::move(pixels));
  return true;
}

// Keeps only the first frame: its Width x Height palette indices, one byte each. A file with no
// frames counts as a failure.
bool ReadGif(const std::string& path, Pixels& out) {
  int err = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
  if (!gif) return false;
  bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
  if (ok) {
    const SavedImage& im = gif->SavedImages[0];
    size_t n = size_t(im.ImageDesc.Width) * size_t(im.ImageDesc.Height);
    out.emplace_back(im.RasterBits, im.RasterBits + n);
  }
  DGifCloseFile(gif, &err);
  return ok;
}

// Through Quillbay's own reader: BMP rows need no codec, and RLE files
// must be expanded like any converter does.
bool ReadBmp(const std::string& path, Pixels& out) {
  qb::pdf::LoadedImage image;
  // Fails when the loader fails or leaves no byte buffer behind.
  if (!qb::pdf::LoadBmp(path, {}, image) || !image.data || !image.data->Bytes())
    return false;
  out.push_back(std::move(*image.data->Bytes()));
  return true;
}

// Reads every directory as one page, strip by strip, in the file's decoded sample layout. Warnings
// are silenced so they do not mix with the printed result.
bool ReadTiff(const std::string& path, Pixels& out) {
  TIFFSetWarningHandler(nullptr);
  std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "r"),
                                             TIFFClose);
  if (!tif) return false;
  do {
    std::vector<uint8_t> page;
    tstrip_t strips = TIFFNumberOfStrips(tif.get());
    tmsize_t strip_size = TIFFStripSize(tif.get());
    for (tstrip_t s = 0; s < strips; ++s) {
      size_t at = page.size();
      page.resize(at + size_t(strip_size));
      // The last strip can be shorter than TIFFStripSize, so the page is cut back to the bytes
      // actually decoded. Any strip error fails the whole run.
      tmsize_t got = TIFFReadEncodedStrip(tif.get(), s, &page[at], strip_size);
      if (got < 0) return false;
      page.resize(at + size_t(got));
    }
    out.push_back(std::move(page));
  } while (TIFFReadDirectory(tif.get()));
  return true;
}

}  // namespace

// An optional first argument "-N" sets the level (default 6); "-" alone gives atoi of "" and so
// level 0. Every file is decoded before the clock starts, so only compression is timed. Exits 1 on
// a file that cannot be decoded or on a level libdeflate rejects.
int main(int argc, char** argv) {
  int level = 6;
  int first = 1;
  if (argc > 1 && argv[1][0] == '-') {
    level = std::atoi(argv[1] + 1);
    first = 2;
  }
  Pixels pages;
  for (int i = first; i < argc; ++i) {
    std::string path = argv[i];
    bool ok = EndsWith(path, ".png")   ? ReadPng(path, pages)
              : EndsWith(path, ".gif") ? ReadGif(path, pages)
              : EndsWith(path, ".bmp") ? ReadBmp(path, pages)
              : (EndsWith(path, ".tif") || EndsWith(path, ".tiff"))
                  ? ReadTiff(path, pages)
                  : true;  // other types have nothing to deflate
    if (!ok) {
      std::fprintf(stderr, "cannot decode %s\n", path.c_str());
      return 1;
    }
  }
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  if (!c) return 1;
  std::vector<uint8_t> out;
  size_t raw = 0, packed = 0;
  auto start = std::chrono::steady_clock::now();
  for (const auto& p : pages) {
    // Sizes the buffer to libdeflate's worst-case bound for this page, so compression cannot run
    // out of room. Each page is a separate zlib stream, and raw and packed sum over the pages.
    out.resize(libdeflate_zlib_compress_bound(c, p.size()));
    packed +=
        libdeflate_zlib_compress(c, p.data(), p.size(), out.data(), out.size());
    raw += p.size();
  }
  double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  libdeflate_free_compressor(c);
  // Prints three space-separated fields for the runner: seconds, raw bytes and compressed bytes.
  std::printf("%.4f %zu %zu\n", secs, raw, packed);
  return 0;
}
