// Writes a small folder of sample images for scripts/run: one of each type
// the program converts, a three-page TIFF among them.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Closes the file when a File goes out of scope, on every return path of the writers.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A soft gradient with rings, so the samples look like something.
std::vector<uint8_t> Picture(int w, int h, int seed) {
  // Three bytes per pixel, rows from the top: red rises from left to right, blue from top to
  // bottom, and green forms rings around the centre whose spacing grows with seed.
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double r = std::hypot(x - w / 2.0, y - h / 2.0);
      uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
      // This is integer division, so x of 320 in a 640-wide picture gives 81600 / 640 = 127.
      p[0] = uint8_t(255 * x / w);
      // Since sin lies between -1 and 1, green stays within 1 to 255 before the cast.
      p[1] = uint8_t(128 + 127 * std::sin(r / (8.0 + seed)));
      p[2] = uint8_t(255 * y / h);
    }
  return rgb;
}

bool WriteJpeg(const std::string& path, int w, int h) {
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  auto rgb = Picture(w, h, 1);
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f.get());
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so it must come after the fields above; quality 85
  // then overrides its default.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // next_scanline advances with each row written, so every row, 480 of them for the photo, is
    // written exactly once.
    JSAMPROW row = &rgb[size_t(c.next_scanline) * w * 3];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return true;
}

bool WritePng(const std::string& path, int w, int h) {
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  auto rgb = Picture(w, h, 2);
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng jumps back here on any error in the calls that follow, and the structs are freed before
  // false is returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f.get());
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) png_write_row(png, &rgb[size_t(y) * w * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WriteGif(const std::string& path, int w, int h) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return false;
  std::vector<GifColorType> colors(256);
  for (int i = 0; i < 256; ++i)
    colors[i] = {GifByteType(i), GifByteType(255 - i), GifByteType(i / 2)};
  ColorMapObject* map = GifMakeMapObject(256, colors.data());
  EGifPutScreenDesc(gif, w, h, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
  std::vector<GifPixelType> line(w);
  for (int y = 0; y < h; ++y) {
    // The pixel at x 10, y 2 gets index (70 + 6) & 255 = 76.
    for (int x = 0; x < w; ++x) line[x] = GifPixelType((x * 7 + y * 3) & 255);
    EGifPutLine(gif, line.data(), w);
  }
  GifFreeMapObject(map);
  return EGifCloseFile(gif, &error) == GIF_OK;
}

// Little-endian, which is how the BMP header stores its fields.
void Put16(std::string& s, unsigned v) {
  s += char(v & 255);
  s += char((v >> 8) & 255);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xffff);
  Put16(s, v >> 16);
}

bool WriteBmp(const std::string& path, int w, int h) {
  auto rgb = Picture(w, h, 3);
  // Rows are padded to a multiple of 4 bytes: 320 pixels take 960 bytes, already aligned, while a
  // width of 5 needs 15 bytes rounded up to 16.
  int stride = (w * 3 + 3) & ~3;
  std::string s = "BM";
  // File size: a 14-byte file header plus a 40-byte info header make the 54, and the padded pixel
  // rows follow.
  Put32(s, 54 + stride * h);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, w);
  Put32(s, h);
  Put16(s, 1);
  Put16(s, 24);
  Put32(s, 0);
  Put32(s, stride * h);
  Put32(s, 3780);  // 96 dpi
  Put32(s, 3780);
  Put32(s, 0);
  Put32(s, 0);
  // A positive height stores rows from bottom to top, so the last row of the picture goes first,
  // each pixel written as blue, green, red.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
      s += char(p[2]);
      s += char(p[1]);
      s += char(p[0]);
    }
    s.append(stride - w * 3, '\0');
  }
  File f(std::fopen(path.c_str(), "wb"));
  return f && std::fwrite(s.data(), 1, s.size(), f.get()) == s.size();
}

// Each page is its own TIFF directory; TIFFWriteDirectory closes one, so the fields set next start
// a new page.
bool WriteTiff(const std::string& path, int w, int h, int pages) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  for (int p = 0; p < pages; ++p) {
    // For three pages the seeds are 4, 9 and 14, so each page gets a different ring spacing.
    auto rgb = Picture(w, h, 4 + p * 5);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(t, TIFFTAG_PAGENUMBER, p, pages);
    for (int y = 0; y < h; ++y)
      TIFFWriteScanline(t, &rgb[size_t(y) * w * 3], y, 0);
    TIFFWriteDirectory(t);
  }
  TIFFClose(t);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 for wrong usage, 1 when a sample cannot be written, 0 when all are written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: qb_make_samples FOLDER\n");
    return 2;
  }
  std::string dir = argv[1];
  // && stops at the first writer that fails, so the samples after it are not attempted.
  bool ok = WriteJpeg(dir + "/photo.jpg", 640, 480) &&
            WritePng(dir + "/scan.png", 400, 300) &&
            WriteGif(dir + "/pattern.gif", 200, 150) &&
            WriteBmp(dir + "/drawing.bmp", 320, 240) &&
            WriteTiff(dir + "/pages.tif", 300, 400, 3);
  if (!ok) {
    std::fprintf(stderr, "qb_make_samples: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
