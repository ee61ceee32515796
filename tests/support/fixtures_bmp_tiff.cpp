/*
 * Builds BMP files byte by byte and TIFF files through libtiff for the loader tests, and runs
 * images through the pdf library into one-page PDFs. EncodeBmp packs each pixel row with PackRow
 * or EncodeRleRow, then puts together the file header, info header, masks or palette, pixel data
 * and an optional profile. WriteTiff opens the file with silent message handlers and calls
 * WritePage once per page; WritePage sets the tags, then writes strips or tiles, then closes the
 * directory. PatternPage and BilevelPage build deterministic sample data for TiffFixturePage, and
 * StreamBytes captures whatever an ImageData writes.
 */
#include "fixtures_bmp_tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "pdf/base/sink.h"
#include "pdf/pdflib.h"

namespace qb::test {

namespace {

// An in-memory sink that appends every byte written to it.
class CaptureSink : public pdf::Sink {
 public:
  void Write(const uint8_t* data, size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
  }
  std::vector<uint8_t> bytes;
};

// One file row (bottom-up order is the caller's business), padded to 4.
std::string PackRow(const BmpFixture& f, int y) {
  std::string row;
  // `px` points at row y of the top-row-first pixel array.
  const uint32_t* px = &f.pixels[size_t(y) * f.width];
  if (f.bits <= 8) {
    unsigned acc = 0, n = 0;
    for (int x = 0; x < f.width; ++x) {
      // Packs pixels most significant bits first, masking each pixel to `bits`; with 4 bits,
      // pixels 3 and 5 give the byte 0x35.
      acc = (acc << f.bits) | (px[x] & ((1u << f.bits) - 1));
      n += f.bits;
      if (n == 8) {
        row += char(acc);
        acc = n = 0;
      }
    }
    // A partial last byte is shifted up and zero-filled; for example, three 1-bit pixels 1,0,1
    // give 0b10100000.
    if (n) row += char(acc << (8 - n));
  } else {
    for (int x = 0; x < f.width; ++x) {
      if (f.bits == 16) {
        PutLe16(row, px[x]);
      } else if (f.bits == 24) {
        // A 0xRRGGBB value is stored in blue, green, red order.
        row += char(px[x] & 0xFF);
        row += char((px[x] >> 8) & 0xFF);
        row += char((px[x] >> 16) & 0xFF);
      } else {
        PutLe32(row, px[x]);
      }
    }
  }
  while (row.size() % 4) row += '\0';
  return row;
}

// Encoded runs for repeats, absolute runs for stretches of 3 or more.
std::string EncodeRleRow(const BmpFixture& f, int y, bool rle4) {
  // Emits one row as RLE8 or RLE4 codes and ends it with the 0,0 end-of-line pair.
  std::string s;
  const uint32_t* px = &f.pixels[size_t(y) * f.width];
  int x = 0;
  const int w = f.width;
  while (x < w) {
    int run = 1;
    while (x + run < w && run < 255 && px[x + run] == px[x]) ++run;
    // A repeat is stored as count and value; in RLE4 the value byte repeats the nibble in both
    // halves, so the alternating nibbles decode to the same pixel.
    if (run >= 2) {
      s += char(run);
      s += char(rle4 ? (px[x] << 4 | px[x]) : px[x]);
      x += run;
      continue;
    }
    int lit = 1;
    // A literal stretch grows until the next two pixels are equal, which starts a repeat. For
    // example, with pixels 1,2,3,3 it stops after 1,2.
    while (x + lit < w && lit < 255 &&
           !(x + lit + 1 < w && px[x + lit] == px[x + lit + 1]))
      ++lit;
    // Stretches shorter than 3 are written as runs of count 1, because absolute mode with a count
    // of 0, 1 or 2 would read as the end-of-line, end-of-bitmap or delta escape.
    if (lit < 3) {
      for (int k = 0; k < lit; ++k) {
        s += char(1);
        s += char(rle4 ? px[x + k] << 4 : px[x + k]);
      }
    } else {
      s += char(0);
      s += char(lit);
      std::string body;
      for (int k = 0; k < lit; ++k) {
        if (!rle4) {
          body += char(px[x + k]);
        } else if (k % 2 == 0) {
          body += char(px[x + k] << 4);
        } else {
          body.back() = char(uint8_t(body.back()) | px[x + k]);
        }
      }
      // An absolute run's body is padded to an even byte count.
      if (body.size() % 2) body += '\0';
      s += body;
    }
    x += lit;
  }
  s += std::string("\0\0", 2);
  return s;
}

// Fixture writing is checked by its result, not by libtiff's messages.
int QuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Lets the unique_ptr close the TIFF on every return path of WriteTiff.
struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};

// Sets the tags of the current directory, writes the pixel data, then finishes the page; the tags
// must be set before any strip or tile is written.
bool WritePage(TIFF* tif, const TiffFixturePage& p) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bps);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.spp);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, p.planar);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, p.compression);
  TIFFSetField(tif, TIFFTAG_FILLORDER, p.fill_order);
  // YCbCr photometric together with JPEGCOLORMODE_RGB lets libtiff's JPEG codec accept the RGB
  // rows and convert them itself.
  if (p.jpeg_ycbcr) {
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
  } else {
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
  }
  if (p.compression == COMPRESSION_JPEG) {
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, p.jpeg_quality);
    if (p.jpeg_ycbcr)
      TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  }
  // A predictor of 1 leaves the tag absent.
  if (p.predictor != 1) TIFFSetField(tif, TIFFTAG_PREDICTOR, p.predictor);
  if (p.compression == COMPRESSION_CCITTFAX3)
    TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, p.t4_options);
  if (!p.extra_samples.empty())
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(p.extra_samples.size()),
                 p.extra_samples.data());
  if (p.ink_set) TIFFSetField(tif, TIFFTAG_INKSET, p.ink_set);
  if (p.orientation) TIFFSetField(tif, TIFFTAG_ORIENTATION, p.orientation);
  if (!p.icc_profile.empty())
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(p.icc_profile.size()),
                 p.icc_profile.data());
  if (p.x_res > 0) {
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, p.x_res);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, p.y_res);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, p.res_unit);
  }
  if (!p.colormap.empty()) {
    // The colormap holds three arrays of 2^bps entries: red at 0, green at n and blue at 2n. With
    // bps 8 that is 256 entries each.
    const size_t n = size_t(1) << p.bps;
    TIFFSetField(tif, TIFFTAG_COLORMAP, p.colormap.data(),
                 p.colormap.data() + n, p.colormap.data() + 2 * n);
  }
  const bool separate = p.planar == PLANARCONFIG_SEPARATE;
  // Row bytes round the bit count up; for example, width 10 at 1 sample of 1 bit gives 2 bytes.
  const size_t row_bytes = (size_t(p.width) * p.spp * p.bps + 7) / 8;
  // Separate planes are split per whole byte, so they assume samples of 8 or more bits.
  const size_t sample_bytes = p.bps / 8;
  // Planes of one sample each, split from the interleaved rows.
  std::vector<std::vector<uint8_t>> planes;
  size_t plane_row = row_bytes;
  if (separate) {
    plane_row = size_t(p.width) * sample_bytes;
    for (int s = 0; s < p.spp; ++s) {
      std::vector<uint8_t> plane(plane_row * p.height);
      // Copies sample s of pixel i out of the interleaved data; for example, with 3 samples of 8
      // bits, pixel 2's sample 1 is at byte 7.
      for (size_t i = 0; i < size_t(p.width) * p.height; ++i)
        std::memcpy(&plane[i * sample_bytes],
                    &p.data[(i * p.spp + s) * sample_bytes], sample_bytes);
      planes.push_back(std::move(plane));
    }
  } else {
    planes.push_back(p.data);
  }
  if (p.tile) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, p.tile);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, p.tile);
    // `unit_bits` is the number of bits one pixel takes in one plane.
    const size_t unit_bits = size_t(p.bps) * (separate ? 1 : p.spp);
    // Bytes per tile row; for example, a 16-pixel tile of contiguous 3×8-bit pixels gives 48
    // bytes.
    const size_t tile_row = (p.tile * unit_bits + 7) / 8;
    std::vector<uint8_t> tile(tile_row * p.tile);
    for (size_t s = 0; s < planes.size(); ++s) {
      for (uint32_t y = 0; y < p.height; y += p.tile) {
        for (uint32_t x = 0; x < p.width; x += p.tile) {
          // The tile is cleared for every tile, so the parts of edge tiles past the image are
          // zero.
          std::fill(tile.begin(), tile.end(), 0);
          // `at` is the byte offset of column x in a plane row; `n` clips the copy for the
          // rightmost tile.
          const size_t at = x * unit_bits / 8;
          const size_t n = std::min(tile_row, plane_row - at);
          for (uint32_t r = 0; r < p.tile && y + r < p.height; ++r)
            std::memcpy(&tile[r * tile_row],
                        &planes[s][(y + r) * plane_row + at], n);
          // TIFFComputeTile turns x, y and the plane into the tile's index.
          if (TIFFWriteEncodedTile(tif,
                                   TIFFComputeTile(tif, x, y, 0, uint16_t(s)),
                                   tile.data(), tmsize_t(tile.size())) < 0)
            return false;
        }
      }
    }
  } else {
    // A rows_per_strip of 0 puts the whole image in one strip.
    const uint32_t rps = p.rows_per_strip ? p.rows_per_strip : p.height;
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rps);
    // Strips per plane, rounded up; for example, height 10 with 4 rows per strip gives 3 strips,
    // the last holding 2 rows.
    const uint32_t per_plane = (p.height + rps - 1) / rps;
    for (size_t s = 0; s < planes.size(); ++s) {
      for (uint32_t i = 0; i < per_plane; ++i) {
        const uint32_t rows = std::min(rps, p.height - i * rps);
        // Strips are numbered plane by plane, so plane s starts at strip s × per_plane.
        if (TIFFWriteEncodedStrip(tif, uint32_t(s * per_plane + i),
                                  &planes[s][size_t(i) * rps * plane_row],
                                  tmsize_t(rows * plane_row)) < 0)
          return false;
      }
    }
  }
  // Finishing the directory ends this page, so the next page goes into a new directory.
  return TIFFWriteDirectory(tif) != 0;
}

}  // namespace

// Finish is called before the captured bytes are read; a failed Write gives an empty vector.
std::vector<uint8_t> StreamBytes(pdf::ImageData& data) {
  CaptureSink sink;
  if (!data.Write(sink)) return {};
  sink.Finish();
  return sink.bytes;
}

// Mixes the coordinates and channel with a checker term worth 128, wrapping modulo 256 through the
// cast. For example, (4,0,0) gives 148 + 128 = 276, which wraps to 20.
uint8_t BmpTiffPattern(int x, int y, int channel) {
  return uint8_t(x * 37 + y * 91 + channel * 53 + (x * y % 7) * 11 +
                 (x / 4 + y / 3) % 2 * 128);
}

std::string EncodeBmp(const BmpFixture& f) {
  const bool rle = f.compression == 1 || f.compression == 2;
  std::string data = f.raw_data;
  if (data.empty()) {
    for (int i = 0; i < f.height; ++i) {
      // Rows go out bottom row first unless `top_down` is set.
      const int y = f.top_down ? i : f.height - 1 - i;
      data += rle ? EncodeRleRow(f, y, f.compression == 2) : PackRow(f, y);
    }
    // RLE data ends with the 0,1 end-of-bitmap pair.
    if (rle) data += std::string("\0\1", 2);
  }
  // A 12-byte header is the core form: it has 16-bit fields and 3-byte palette entries.
  const bool core = f.header_size == 12;
  std::string header;
  if (core) {
    PutLe16(header, uint32_t(f.width));
    PutLe16(header, uint32_t(f.height));
    PutLe16(header, 1);
    PutLe16(header, uint32_t(f.bits));
  } else {
    PutLe32(header, uint32_t(f.width));
    // A top-down image is stored with a negative height.
    PutLe32(header, uint32_t(f.top_down ? -f.height : f.height));
    PutLe16(header, 1);
    PutLe16(header, uint32_t(f.bits));
    PutLe32(header, f.compression);
    PutLe32(header, uint32_t(data.size()));
    PutLe32(header, uint32_t(f.ppm_x));
    PutLe32(header, uint32_t(f.ppm_y));
    // The colours-used field is the number of palette triples.
    PutLe32(header, uint32_t(f.palette.size() / 3));
    PutLe32(header, 0);
    // The +4 accounts for the size field written at the end. A 40-byte header gets no masks, a
    // 52-byte header gets 3 and a 56-byte header gets 4.
    for (size_t i = 0; i < 4 && header.size() + 4 < size_t(f.header_size); ++i)
      PutLe32(header, i < f.masks.size() ? f.masks[i] : 0);
    if (f.header_size >= 108) PutLe32(header, 0x73524742);  // 'sRGB'
    while (header.size() + 4 < size_t(f.header_size)) header += '\0';
    // A short OS/2 2.x header stops after the bit depth.
    if (f.header_size == 16) header.resize(12);
  }
  std::string after;
  // A 40-byte header with compression 3 or 6 carries its masks right after the header instead.
  if (f.header_size == 40 && (f.compression == 3 || f.compression == 6))
    for (uint32_t m : f.masks) PutLe32(after, m);
  // Palette entries are stored blue, green, red, with a zero reserved byte except in core files.
  for (size_t i = 0; i + 2 < f.palette.size(); i += 3) {
    after += char(f.palette[i + 2]);
    after += char(f.palette[i + 1]);
    after += char(f.palette[i]);
    if (!core) after += '\0';
  }
  // The pixel data offset is the 14-byte file header, the 4-byte size field, the header and the
  // masks or palette.
  const uint32_t offset = uint32_t(14 + 4 + header.size() + after.size());
  std::string profile(f.icc_profile.begin(), f.icc_profile.end());
  // The profile is kept only with a 124-byte header; any other size drops it.
  if (f.header_size == 124 && !profile.empty()) {
    // 'MBED', then where the profile lies, counted from the header.
    std::string fields;
    PutLe32(fields, 0x4D424544);
    // Offset 52 in `header` is byte 56 of the info header, because the size field is not in
    // `header`; offsets 108 to 115 hold the profile's position and size.
    header.replace(52, 4, fields);
    fields.clear();
    // The profile's position is counted from the start of the info header, so the 14-byte file
    // header is subtracted.
    PutLe32(fields, uint32_t(offset + data.size() - 14));
    PutLe32(fields, uint32_t(profile.size()));
    header.replace(108, 8, fields);
  } else {
    profile.clear();
  }
  std::string file = "BM";
  PutLe32(file, uint32_t(offset + data.size() + profile.size()));
  PutLe32(file, 0);
  PutLe32(file, offset);
  // The size field counts itself; a 16-byte header cut to 12 bytes still records 16.
  PutLe32(file, uint32_t(header.size() + 4));
  return file + header + after + data + profile;
}

bool WriteTiff(const std::string& path,
               const std::vector<TiffFixturePage>& pages) {
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> opts(
      TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
  // Silences libtiff's errors and warnings; success is judged by return values alone.
  TIFFOpenOptionsSetErrorHandlerExtR(opts.get(), QuietHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts.get(), QuietHandler, nullptr);
  std::unique_ptr<TIFF, TiffCloser> tif(
      TIFFOpenExt(path.c_str(), "w", opts.get()));
  if (!tif) return false;
  // Stops at the first page that fails; TiffCloser still closes the partly written file.
  for (const TiffFixturePage& p : pages)
    if (!WritePage(tif.get(), p)) return false;
  return true;
}

TiffFixturePage PatternPage(uint32_t width, uint32_t height, uint16_t bps,
                            uint16_t spp, uint16_t photometric) {
  TiffFixturePage p;
  p.width = width;
  p.height = height;
  p.bps = bps;
  p.spp = spp;
  p.photometric = photometric;
  const size_t row_bytes = (size_t(width) * spp * bps + 7) / 8;
  p.data.assign(row_bytes * height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = &p.data[y * row_bytes];
    for (uint32_t x = 0; x < width; ++x) {
      for (uint16_t s = 0; s < spp; ++s) {
        const uint8_t v = BmpTiffPattern(int(x), int(y), s);
        const size_t i = size_t(x) * spp + s;
        if (bps == 16) {
          // The high byte comes from the pattern and the low byte is derived from it; memcpy
          // stores the value in host byte order.
          const uint16_t v16 = uint16_t(v << 8 | uint8_t(v * 7 + s));
          std::memcpy(row + i * 2, &v16, 2);
        } else if (bps == 8) {
          row[i] = v;
        } else {
          // Keeps the top bps bits and packs them most significant bits first; for example, with
          // bps 4, v 0xB7 at sample 1 lands as 0xB in the low nibble of byte 0.
          const unsigned val = v >> (8 - bps);
          const size_t bit = i * bps;
          row[bit / 8] |= uint8_t(val << (8 - bps - bit % 8));
        }
      }
    }
  }
  return p;
}

TiffFixturePage BilevelPage(uint32_t width, uint32_t height,
                            uint16_t photometric, uint16_t compression) {
  TiffFixturePage p;
  p.width = width;
  p.height = height;
  p.bps = 1;
  p.spp = 1;
  p.photometric = photometric;
  p.compression = compression;
  const size_t row_bytes = (width + 7) / 8;
  p.data.assign(row_bytes * height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const int dx = int(x) - int(width) / 2, dy = int(y) - int(height) / 2;
      // XORs three shapes: a disc of radius about width/3 around the centre, bands where (x/7 +
      // y/5) is a multiple of 3, and the main diagonal.
      const bool on = (dx * dx + dy * dy < int(width * width) / 9) ^
                      ((x / 7 + y / 5) % 3 == 0) ^ (x == y);
      // Bits are set most significant first; for example, x 9 sets mask 0x40 in byte 1.
      if (on) p.data[y * row_bytes + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  }
  return p;
}

bool ImagePdf(const std::string& type, const std::string& image,
              const std::string& options, const std::string& pdf,
              const std::string& compatibility, const std::string& fit) {
  pdf::PdfPtr p = pdf::PDF_new();
  if (!p) return false;
  bool loaded = false;
  try {
    pdf::PDF_set_parameter(p.get(), "compatibility", compatibility);
    if (pdf::PDF_open_file(p.get(), pdf) == -1) return false;
    // The page starts at 595×842 points; "adjustpage" in the fit options then resizes it to the
    // image.
    pdf::PDF_begin_page(p.get(), 595, 842);
    // A handle of -1 means the image did not load; the page is still closed, but the result stays
    // false.
    const int handle = pdf::PDF_load_image(p.get(), type, image, 0, options);
    if (handle != -1) {
      loaded = true;
      pdf::PDF_fit_image(p.get(), handle, 0, 0, "adjustpage " + fit);
      pdf::PDF_close_image(p.get(), handle);
    }
    pdf::PDF_end_page(p.get());
    pdf::PDF_close(p.get());
  } catch (const pdf::PdfError&) {
    loaded = false;
  }
  pdf::PDF_delete(p);
  return loaded;
}

}  // namespace qb::test
