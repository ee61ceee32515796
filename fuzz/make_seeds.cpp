// Writes small seed inputs for each fuzz target into OUTDIR/<target>/: one
// valid file per variant the loaders handle, so fuzzing starts from every
// code path instead of from nothing.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <png.h>
#include <tiffio.h>

#include "support/fixtures_bmp_tiff.h"
#include "support/fixtures_jpeg_png_gif.h"

namespace fs = std::filesystem;
using namespace qb::test;

namespace {

// Set once by main before any seed is written; every output path below starts with it.
std::string g_out;

void Put(const std::string& target, const std::string& name,
         const std::string& bytes) {
  fs::create_directories(g_out + "/" + target);
  // A temporary binary stream writes the bytes whole and closes at the end of the statement.
  std::ofstream(g_out + "/" + target + "/" + name, std::ios::binary) << bytes;
  // The document target reads a selector byte first: seed it with each type.
  static const char* const kTypes[] = {"jpeg", "png", "gif", "bmp", "tiff"};
  // Each seed of the five image targets also becomes three document seeds, named
  // target-flags-name. Their first byte is the type's position i plus the flag bits. 0x18 sets
  // compatibility 1.3 and passwords; 0xa8 sets 1.3, no compression and the fit options.
  for (int i = 0; i < 5; ++i)
    if (target == kTypes[i]) {
      fs::create_directories(g_out + "/document");
      for (int flags : {0x00, 0x18, 0xa8})
        std::ofstream(g_out + "/document/" + target + "-" +
                          std::to_string(flags) + "-" + name,
                      std::ios::binary)
            << char(i + (flags & 0xf8)) << bytes;
    }
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Jpegs() {
  // One fixture is changed step by step, so fields carry over. The density set for the grey seed,
  // and jfif turned off, stay in the CMYK and Exif seeds.
  JpegFixture f;
  f.image = Pattern(16, 12, 3);
  Put("jpeg", "rgb.jpg", EncodeJpeg(f));
  f.progressive = true;
  Put("jpeg", "progressive.jpg", EncodeJpeg(f));
  f.progressive = false;
  f.image = Pattern(16, 12, 1);
  f.density_unit = 1;
  f.x_density = f.y_density = 144;
  Put("jpeg", "grey-dpi.jpg", EncodeJpeg(f));
  f.image = Pattern(8, 8, 4);
  f.jfif = false;
  f.adobe = true;
  Put("jpeg", "cmyk-adobe.jpg", EncodeJpeg(f));
  f.image = Pattern(8, 8, 3);
  f.adobe = false;
  f.app1 = ExifResolution(true, 300, 1, 300, 1, 2);
  Put("jpeg", "exif.jpg", EncodeJpeg(f));
}

void Pngs() {
  struct Variant {
    const char* name;
    int color_type, depth;
    bool interlace;
  };
  const Variant variants[] = {
      {"grey1", PNG_COLOR_TYPE_GRAY, 1, false},
      {"grey16", PNG_COLOR_TYPE_GRAY, 16, false},
      {"grey-alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
      {"rgb", PNG_COLOR_TYPE_RGB, 8, false},
      {"rgb16-interlaced", PNG_COLOR_TYPE_RGB, 16, true},
      {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
      {"palette4", PNG_COLOR_TYPE_PALETTE, 4, false},
      {"palette8-interlaced", PNG_COLOR_TYPE_PALETTE, 8, true},
  };
  for (const auto& v : variants) {
    PngFixture f = PatternPng(9, 7, v.color_type, v.depth, v.interlace);
    // Palette seeds get transparency entries. Only the plain non-interlaced RGB seed also gets a
    // transparent colour and a physical size.
    if (v.color_type == PNG_COLOR_TYPE_PALETTE) f.trns_alpha = {0, 128};
    if (v.color_type == PNG_COLOR_TYPE_RGB && !v.interlace) {
      f.trns_color = {1, 2, 3};
      f.phys_unit = 1;
      f.phys_x = f.phys_y = 5906;
    }
    Put("png", std::string(v.name) + ".png", EncodePng(f));
  }
}

void Gifs() {
  GifFixture f;
  f.screen_width = 10;
  f.screen_height = 8;
  f.left = 1;
  f.top = 1;
  f.width = 8;
  f.height = 6;
  f.transparent = 3;
  // The palette has 16 entries of three bytes each. The 8 by 6 image at (1,1) fits inside the 10
  // by 8 screen, and its 48 indices cycle from 0 to 15.
  for (int i = 0; i < 16; ++i)
    f.palette.insert(f.palette.end(),
                     {uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 5)});
  for (int i = 0; i < f.width * f.height; ++i) f.indices.push_back(i % 16);
  Put("gif", "transparent.gif", EncodeGif(f));
  // The second seed keeps the size and palette, adds interlacing and a local map, and drops
  // transparency.
  f.interlace = true;
  f.local_map = true;
  f.transparent = -1;
  Put("gif", "interlaced-local.gif", EncodeGif(f));
}

void Bmps() {
  struct Variant {
    const char* name;
    int bits;
    uint32_t compression;
    int header;
    bool top_down;
  };
  // The 4-bit seed uses the 12-byte header, the layout from which the bmp target reads 16-bit
  // sizes.
  const Variant variants[] = {
      {"1bit", 1, 0, 40, false},          {"4bit", 4, 0, 12, false},
      {"8bit-rle", 8, 1, 40, false},      {"4bit-rle", 4, 2, 40, false},
      {"16bit-fields", 16, 3, 56, false}, {"24bit-topdown", 24, 0, 40, true},
      {"32bit-v5", 32, 3, 124, false},
  };
  for (const auto& v : variants) {
    BmpFixture f;
    f.width = 7;
    f.height = 5;
    f.bits = v.bits;
    f.compression = v.compression;
    f.header_size = v.header;
    f.top_down = v.top_down;
    f.ppm_x = f.ppm_y = 3780;
    // Only seeds of up to 8 bits get a palette, with 1 << bits entries of three bytes: 2, 16 or
    // 256 entries.
    if (v.bits <= 8)
      for (int i = 0; i < (1 << v.bits); ++i)
        f.palette.insert(f.palette.end(),
                         {uint8_t(i * 7), uint8_t(i * 3), uint8_t(255 - i)});
    if (v.bits == 16) f.masks = {0xf800, 0x07e0, 0x001f};
    if (v.bits == 32) f.masks = {0xff0000, 0xff00, 0xff, 0xff000000};
    for (int i = 0; i < f.width * f.height; ++i)
      f.pixels.push_back(v.bits <= 8 ? i % (1 << v.bits) : i * 2654435761u);
    Put("bmp", std::string(v.name) + ".bmp", EncodeBmp(f));
  }
}

void Tiffs() {
  // WriteTiff writes to a path, so one temporary file is reused for each seed and removed at the
  // end. A failed write skips that seed.
  std::string tmp = (fs::temp_directory_path() / "qb-seed.tif").string();
  auto put = [&](const std::string& name,
                 const std::vector<TiffFixturePage>& pages) {
    if (WriteTiff(tmp, pages)) Put("tiff", name, Slurp(tmp));
  };
  auto rgb = [](uint16_t compression) {
    TiffFixturePage p = PatternPage(9, 6, 8, 3, PHOTOMETRIC_RGB);
    p.compression = compression;
    return p;
  };
  put("none.tif", {rgb(COMPRESSION_NONE)});
  TiffFixturePage lzw = rgb(COMPRESSION_LZW);
  lzw.predictor = 2;
  put("lzw-predictor.tif", {lzw});
  // Two pages, each compressed differently, for the tiff target's page loop.
  put("packbits-2pages.tif",
      {rgb(COMPRESSION_PACKBITS), rgb(COMPRESSION_DEFLATE)});
  TiffFixturePage jpeg = PatternPage(16, 16, 8, 3, PHOTOMETRIC_RGB);
  jpeg.compression = COMPRESSION_JPEG;
  put("jpeg.tif", {jpeg});
  put("g4.tif",
      {BilevelPage(40, 20, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4)});
  TiffFixturePage g3 =
      BilevelPage(40, 20, PHOTOMETRIC_MINISBLACK, COMPRESSION_CCITTFAX3);
  // 8 rows per strip over 20 rows makes three strips of 8, 8 and 4 rows.
  g3.rows_per_strip = 8;
  put("g3-strips.tif", {g3});
  put("grey16.tif", {PatternPage(5, 4, 16, 1, PHOTOMETRIC_MINISBLACK)});
  put("cmyk.tif", {PatternPage(5, 4, 8, 4, PHOTOMETRIC_SEPARATED)});
  TiffFixturePage rgba = PatternPage(5, 4, 8, 4, PHOTOMETRIC_RGB);
  rgba.extra_samples = {EXTRASAMPLE_UNASSALPHA};
  put("rgba.tif", {rgba});
  fs::remove(tmp);
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument, the output folder, is required; otherwise the usage is printed and the
  // exit code is 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: qb_make_seeds OUTDIR\n");
    return 2;
  }
  g_out = argv[1];
  Jpegs();
  Pngs();
  Gifs();
  Bmps();
  Tiffs();
  return 0;
}
