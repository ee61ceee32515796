// TIFF pages through libtiff. Single-strip fax pages and whole JPEG pages
// keep their encoded data; every other page is decoded to exact samples,
// those deeper than 8 bits scaled into 16 where the document takes them.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "pdf/image/color_profile.h"
#include "pdf/image/image.h"
#include "pdf/image/loader_util.h"
#include "pdf/image/orientation.h"
#include "pdf/image/page_buffers.h"

namespace qb::pdf {
namespace {

using raster::BufferData;
using raster::MulFits;

// libtiff reports through callbacks; returning 1 keeps its messages off
// stderr, and nothing may unwind through its C frames.
int QuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
// Shared: a page's pass-through data reads the strip when it is written,
// which may be after the session has moved on or been dropped.
using TiffPtr = std::shared_ptr<TIFF>;

struct OptionsFreer {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

TiffPtr OpenTiff(const std::string& path) {
  std::unique_ptr<TIFFOpenOptions, OptionsFreer> opts(TIFFOpenOptionsAlloc());
  if (!opts) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(opts.get(), QuietHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts.get(), QuietHandler, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts.get(), tmsize_t(kMaxDecodedBytes));
  // Unmapped: a handle kept open across pages would otherwise hold every
  // page it read in memory.
  TIFF* tif = TIFFOpenExt(path.c_str(), "rm", opts.get());
  if (!tif) return nullptr;
  return TiffPtr(tif, TiffCloser());
}

// The file a previous load of the same document opened, reused while the
// file on disk is unchanged.
struct FileStamp {
  std::string path;
  int64_t size = -1;
  int64_t mtime = 0;
  bool operator==(const FileStamp& o) const {
    return path == o.path && size == o.size && mtime == o.mtime;
  }
};

bool StampOf(const std::string& path, FileStamp& stamp) {
  FileFacts facts;
  if (!FileFactsOf(path, facts)) return false;
  stamp.path = path;
  stamp.size = facts.size;
  stamp.mtime = facts.mtime;
  return true;
}

class TiffSession : public LoaderCache {
 public:
  FileStamp stamp;
  TiffPtr tif;
  uint64_t decoded = 0;  // stated bytes of the pages decoded so far
};

// The stated sample bytes of every page a file has decoded (the pages of a
// build share one session) may not pass 4096 times the file's size, or
// 16 MiB for a smaller file: many directories pointing at one strip
// cannot make a few hundred bytes cost gigabytes. Pages passed through
// cost nothing and are not counted.
bool WithinDecodeBudget(const LoadOptions& opt, uint64_t file,
                        uint64_t stated) {
  constexpr uint64_t kMaxExpansion = 4096;
  const uint64_t budget = std::max(
      uint64_t(16) << 20, std::min(file, uint64_t(1) << 40) * kMaxExpansion);
  TiffSession* session =
      opt.cache ? dynamic_cast<TiffSession*>(opt.cache->get()) : nullptr;
  const uint64_t spent = session ? session->decoded : 0;
  if (stated > budget - std::min(spent, budget)) return false;
  if (session) session->decoded = spent + stated;
  return true;
}

// A page stating more than 64 times its file's size (and over 16 MiB) is
// held alone: pages of a tiny file would otherwise each cost that much at
// once, one decoded while others are deflated.
bool HeldAlone(uint64_t file, uint64_t stated) {
  return stated >
         std::max(uint64_t(16) << 20, std::min(file, uint64_t(1) << 40) * 64);
}

// Opens the file or takes the cached handle, and moves to page `page`
// (from 1). Sequential pages read the next directory instead of walking
// the chain from the start. `owned` ends holding the handle either way.
TIFF* OpenPage(const std::string& path, const LoadOptions& opt,
               TiffPtr& owned) {
  TiffSession* session =
      opt.cache ? dynamic_cast<TiffSession*>(opt.cache->get()) : nullptr;
  FileStamp stamp;
  const bool stamped = opt.cache && StampOf(path, stamp);
  TIFF* tif = nullptr;
  bool fresh = false;
  if (session && stamped && session->tif && session->stamp == stamp) {
    owned = session->tif;
    tif = owned.get();
  } else {
    fresh = true;
    if (opt.cache) opt.cache->reset();
    session = nullptr;
    owned = OpenTiff(path);
    if (!owned) return nullptr;
    tif = owned.get();
    if (stamped) {
      auto fresh = std::make_unique<TiffSession>();
      fresh->stamp = stamp;
      fresh->tif = owned;
      session = fresh.get();
      *opt.cache = std::move(fresh);
    }
  }
  const tdir_t want = tdir_t(opt.page - 1);
  if (fresh && want == 0) return tif;
  const bool next = TIFFCurrentDirectory(tif) + 1 == want;
  if (next ? TIFFReadDirectory(tif) : TIFFSetDirectory(tif, want)) return tif;
  return nullptr;
}

struct Page {
  uint32_t width = 0, height = 0;
  uint16_t bps = 1, spp = 1, photometric = 0, compression = 1;
  uint16_t planar = PLANARCONFIG_CONTIG, fill_order = FILLORDER_MSB2LSB;
  uint16_t sample_format = SAMPLEFORMAT_UINT, ink_set = INKSET_CMYK;
  uint16_t extra_count = 0;
  const uint16_t* extra_types = nullptr;
  // False when the file has no ExtraSamples tag and libtiff made one up
  // for samples beyond the colour model (of an unspecified kind).
  bool extras_stated = false;
  bool tiled = false;
};

bool ReadPage(TIFF* tif, Page& pg) {
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &pg.width) ||
      !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &pg.height) ||
      !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &pg.photometric))
    return false;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &pg.bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &pg.spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &pg.compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &pg.planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &pg.fill_order);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &pg.sample_format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &pg.ink_set);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &pg.extra_count,
                        &pg.extra_types);
  uint16_t stated_count = 0;
  const uint16_t* stated_types = nullptr;
  pg.extras_stated = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &stated_count,
                                  &stated_types) != 0;
  pg.tiled = TIFFIsTiled(tif) != 0;
  return pg.width > 0 && pg.height > 0 && pg.spp > 0 && pg.bps > 0;
}

void SetResolution(TIFF* tif, LoadedImage& out) {
  float xres = 0, yres = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (unit != RESUNIT_INCH && unit != RESUNIT_CENTIMETER) return;
  const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
  auto dpi = [scale](float v) {
    return v > 0 && v < 1e7f ? double(v) * scale : 0.0;
  };
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres)) out.dpi_x = dpi(xres);
  if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres)) out.dpi_y = dpi(yres);
}

std::string Num(uint64_t v) { return std::to_string(v); }

void ReverseBits(std::vector<uint8_t>& bytes) {
  for (uint8_t& b : bytes) {
    b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
  }
}

// A stated byte count is trusted only as far as the file reaches, so a
// forged one costs no buffer of its size.
bool RawStrileFits(TIFF* tif, uint64_t size) {
  const uint64_t file = uint64_t(TIFFGetSizeProc(tif)(TIFFClientdata(tif)));
  const uint64_t offset = TIFFGetStrileOffset(tif, 0);
  return size != 0 && size <= kMaxDecodedBytes && offset <= file &&
         size <= file - offset;
}

bool ReadRawStrip(TIFF* tif, std::vector<uint8_t>& bytes) {
  const uint64_t size = TIFFGetStrileByteCount(tif, 0);
  if (!RawStrileFits(tif, size)) return false;
  bytes.resize(size_t(size));
  return TIFFReadRawStrip(tif, 0, bytes.data(), tmsize_t(size)) ==
         tmsize_t(size);
}

// One strip's bytes copied from the file through libtiff's own I/O, which
// seeks before every read, so the handle may have moved to another page.
class StripData : public ImageData {
 public:
  StripData(TiffPtr tif, uint64_t offset, uint64_t size, bool reverse)
      : tif_(std::move(tif)), offset_(offset), size_(size), reverse_(reverse) {}
  uint64_t Length() const override { return size_; }
  bool Write(Sink& out) override {
    thandle_t io = TIFFClientdata(tif_.get());
    if (TIFFGetSeekProc(tif_.get())(io, toff_t(offset_), SEEK_SET) !=
        toff_t(offset_))
      return false;
    std::vector<uint8_t> chunk(size_t(std::min<uint64_t>(size_, 1 << 16)));
    for (uint64_t left = size_; left > 0;) {
      const size_t n = size_t(std::min<uint64_t>(left, chunk.size()));
      chunk.resize(n);
      if (TIFFGetReadProc(tif_.get())(io, chunk.data(), tmsize_t(n)) !=
          tmsize_t(n))
        return false;
      if (reverse_) ReverseBits(chunk);
      out.Write(chunk.data(), n);
      left -= n;
    }
    return true;
  }

 private:
  TiffPtr tif_;
  uint64_t offset_, size_;
  bool reverse_;
};

// A fax page in one strip keeps its encoded data.
bool TryFaxPassThrough(const TiffPtr& handle, const Page& pg,
                       LoadedImage& out) {
  TIFF* const tif = handle.get();
  if (pg.compression != COMPRESSION_CCITTFAX3 &&
      pg.compression != COMPRESSION_CCITTFAX4)
    return false;
  if (pg.tiled || pg.bps != 1 || pg.spp != 1 || TIFFNumberOfStrips(tif) != 1 ||
      (pg.photometric != PHOTOMETRIC_MINISWHITE &&
       pg.photometric != PHOTOMETRIC_MINISBLACK))
    return false;
  std::string k;
  if (pg.compression == COMPRESSION_CCITTFAX4) {
    uint32_t t6 = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_GROUP4OPTIONS, &t6);
    if (t6 & GROUP4OPT_UNCOMPRESSED) return false;
    k = "-1";
  } else {
    uint32_t t4 = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_GROUP3OPTIONS, &t4);
    if (t4 & GROUP3OPT_UNCOMPRESSED) return false;
    k = (t4 & GROUP3OPT_2DENCODING) ? "1" : "0";
    // Fill bits only put zeros before each EOL code, which every decoder
    // skips; /EncodedByteAlign would instead align the EOL itself, and
    // readers disagree on it.
  }
  // The strip must lie within the file; its codes are trusted as JPEG
  // entropy data is, since decoding every page would cost many times the
  // copy. It is read only when written: the engine loads every page once
  // just to count them.
  const uint64_t size = TIFFGetStrileByteCount(tif, 0);
  if (!RawStrileFits(tif, size)) return false;
  out.color_space = ColorSpace::Gray;
  out.bits_per_component = 1;
  out.filter = "CCITTFaxDecode";
  // Fax data codes black and white runs; MinIsWhite stores black as 1 and
  // MinIsBlack as 0, and /BlackIs1 makes the filter hand back the stored
  // bits, so the image needs no /Decode.
  out.decode_parms =
      "/K " + k + " /Columns " + Num(pg.width) + " /Rows " + Num(pg.height) +
      " /BlackIs1 " +
      (pg.photometric == PHOTOMETRIC_MINISBLACK ? "true" : "false");

  out.data =
      std::make_unique<StripData>(handle, TIFFGetStrileOffset(tif, 0), size,
                                  pg.fill_order == FILLORDER_LSB2MSB);
  return true;
}

uint16_t BigEndian16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

struct JpegFacts {
  bool usable = false;
  int width = 0, height = 0, components = 0;
};

// Walks the marker segments up to the first scan.
JpegFacts InspectJpeg(const std::vector<uint8_t>& s) {
  JpegFacts f;
  if (s.size() < 4 || s[0] != 0xFF || s[1] != 0xD8) return f;
  bool dqt = false, dht = false, sof = false;
  size_t pos = 2;
  while (pos + 4 <= s.size()) {
    if (s[pos] != 0xFF) return f;
    uint8_t m = s[pos + 1];
    if (m == 0xFF) {
      ++pos;
      continue;
    }
    if (m == 0xDA) {
      f.usable = dqt && dht && sof;
      return f;
    }
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
      pos += 2;
      continue;
    }
    const size_t len = BigEndian16(&s[pos + 2]);
    if (len < 2 || pos + 2 + len > s.size()) return f;
    const uint8_t* seg = &s[pos + 4];
    if (m == 0xDB) dqt = true;
    if (m == 0xC4) dht = true;
    if (m == 0xC0 || m == 0xC1 || m == 0xC2) {
      if (len < 8 || seg[0] != 8) return f;
      f.height = BigEndian16(seg + 1);
      f.width = BigEndian16(seg + 3);
      f.components = seg[5];
      sof = true;
    } else if ((m >= 0xC3 && m <= 0xCF) && m != 0xC4 && m != 0xC8 &&
               m != 0xCC) {
      return f;  // lossless or arithmetic coding: decode instead
    }
    pos += 2 + len;
  }
  return f;
}

// A JPEG page in one strip or tile keeps its data, tables merged in.
bool TryJpegPassThrough(TIFF* tif, const Page& pg, LoadedImage& out) {
  if (pg.compression != COMPRESSION_JPEG || pg.bps != 8 ||
      pg.planar != PLANARCONFIG_CONTIG || pg.fill_order != FILLORDER_MSB2LSB)
    return false;
  ColorSpace cs;
  std::string transform;
  if (pg.photometric == PHOTOMETRIC_YCBCR && pg.spp == 3) {
    cs = ColorSpace::RGB;
    transform = "/ColorTransform 1";
  } else if (pg.photometric == PHOTOMETRIC_RGB && pg.spp == 3) {
    cs = ColorSpace::RGB;
    transform = "/ColorTransform 0";
  } else if ((pg.photometric == PHOTOMETRIC_MINISBLACK ||
              pg.photometric == PHOTOMETRIC_MINISWHITE) &&
             pg.spp == 1) {
    cs = ColorSpace::Gray;
  } else {
    return false;
  }
  std::vector<uint8_t> raw;
  if (pg.tiled) {
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    if (TIFFNumberOfTiles(tif) != 1 || tw != pg.width || th != pg.height)
      return false;
    const uint64_t size = TIFFGetStrileByteCount(tif, 0);
    if (!RawStrileFits(tif, size)) return false;
    raw.resize(size_t(size));
    if (TIFFReadRawTile(tif, 0, raw.data(), tmsize_t(size)) != tmsize_t(size))
      return false;
  } else {
    if (TIFFNumberOfStrips(tif) != 1 || !ReadRawStrip(tif, raw)) return false;
  }
  if (raw.size() < 4 || raw[raw.size() - 2] != 0xFF ||
      raw[raw.size() - 1] != 0xD9)
    return false;

  uint32_t table_size = 0;
  void* table_data = nullptr;
  if (TIFFGetField(tif, TIFFTAG_JPEGTABLES, &table_size, &table_data) &&
      table_data && table_size > 4) {
    const uint8_t* tables = static_cast<const uint8_t*>(table_data);
    if (tables[0] != 0xFF || tables[1] != 0xD8 ||
        tables[table_size - 2] != 0xFF || tables[table_size - 1] != 0xD9 ||
        raw[0] != 0xFF || raw[1] != 0xD8)
      return false;
    std::vector<uint8_t> merged(tables, tables + table_size - 2);
    merged.insert(merged.end(), raw.begin() + 2, raw.end());
    raw.swap(merged);
  }
  const JpegFacts facts = InspectJpeg(raw);
  const int want = cs == ColorSpace::Gray ? 1 : 3;
  if (!facts.usable || facts.width != int(pg.width) ||
      facts.height != int(pg.height) || facts.components != want)
    return false;

  out.color_space = cs;
  out.bits_per_component = 8;
  out.filter = "DCTDecode";
  out.decode_parms = transform;
  if (pg.photometric == PHOTOMETRIC_MINISWHITE) out.decode = "1 0";
  out.data = std::make_unique<BufferData>(std::move(raw));
  return true;
}

// Reads one plane (all samples when chunky) into rows of row_bytes,
// top-down, through strips or tiles.
bool ReadPlane(TIFF* tif, const Page& pg, uint16_t plane, uint64_t unit_bits,
               uint64_t row_bytes, uint8_t* dst) {
  const uint64_t h = pg.height, w = pg.width;
  if (!pg.tiled) {
    uint32_t rps = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    if (rps == 0 || rps > h) rps = uint32_t(h);
    const uint64_t per_plane = (h + rps - 1) / rps;
    if (uint64_t(TIFFNumberOfStrips(tif)) <
        per_plane * (pg.planar == PLANARCONFIG_SEPARATE ? pg.spp : 1))
      return false;
    for (uint64_t s = 0; s < per_plane; ++s) {
      const uint64_t rows = std::min<uint64_t>(rps, h - s * rps);
      const tmsize_t want = tmsize_t(rows * row_bytes);
      if (TIFFReadEncodedStrip(tif, uint32_t(plane * per_plane + s),
                               dst + s * rps * row_bytes, want) != want)
        return false;
    }
    return true;
  }
  uint32_t tw = 0, th = 0;
  if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) ||
      !TIFFGetField(tif, TIFFTAG_TILELENGTH, &th) || tw == 0 || th == 0)
    return false;
  const uint64_t tile_row = (uint64_t(tw) * unit_bits + 7) / 8;
  const uint64_t tile_size = uint64_t(TIFFTileSize64(tif));
  if (tile_size < tile_row * th || tile_size > kMaxDecodedBytes) return false;
  std::vector<uint8_t> tile(static_cast<size_t>(tile_size));
  for (uint64_t y = 0; y < h; y += th) {
    for (uint64_t x = 0; x < w; x += tw) {
      if ((x * unit_bits) % 8) return false;
      const uint32_t index =
          TIFFComputeTile(tif, uint32_t(x), uint32_t(y), 0, plane);
      if (TIFFReadEncodedTile(tif, index, tile.data(), tmsize_t(tile_size)) <
          tmsize_t(tile_row * th))
        return false;
      const uint64_t at = x * unit_bits / 8;
      const uint64_t n = std::min(
          (std::min<uint64_t>(tw, w - x) * unit_bits + 7) / 8, row_bytes - at);
      const uint64_t rows = std::min<uint64_t>(th, h - y);
      for (uint64_t r = 0; r < rows; ++r)
        std::memcpy(dst + (y + r) * row_bytes + at, &tile[r * tile_row],
                    size_t(n));
    }
  }
  return true;
}

// An uncompressed strip or tile must state at least the bytes its rows
// take: libtiff would otherwise hand back rows read from wherever a wrong
// RowsPerStrip points, and the page would come out garbled.
bool UncompressedCountsCover(TIFF* tif, const Page& pg) {
  if (pg.compression != COMPRESSION_NONE) return true;
  const uint32_t count =
      pg.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  uint32_t rps = 0;
  if (!pg.tiled) {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    if (rps == 0 || rps > pg.height) rps = pg.height;
  }
  const uint32_t per_plane =
      pg.tiled ? 0 : (pg.height - 1) / rps + 1;  // strips of one plane
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t need = 0;
    if (pg.tiled) {
      need = uint64_t(TIFFTileSize64(tif));
    } else {
      const uint64_t first = uint64_t(i % per_plane) * rps;
      const uint32_t rows =
          uint32_t(std::min<uint64_t>(rps, pg.height - first));
      need = uint64_t(TIFFVStripSize64(tif, rows));
    }
    if (need == 0 || TIFFGetStrileByteCount(tif, i) < need) return false;
  }
  return true;
}

bool HostIsLittleEndian() {
  const uint16_t one = 1;
  uint8_t first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// Sample `index` of a stored row of `bps`-bit samples, scaled to 16 bits
// (rounded: 4095 becomes 65535). libtiff hands 16-, 24- and 32-bit
// samples in host order and packs other depths from the high bit down.
uint16_t Sample16(const uint8_t* row, uint64_t index, int bps) {
  uint32_t v = 0;
  switch (bps) {
    case 8:
      return uint16_t(row[index] * 257);
    case 16: {
      uint16_t u;
      std::memcpy(&u, row + index * 2, 2);
      return u;
    }
    case 24: {
      const uint8_t* p = row + index * 3;
      v = HostIsLittleEndian() ? p[0] | p[1] << 8 | uint32_t(p[2]) << 16
                               : uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
      break;
    }
    case 32:
      std::memcpy(&v, row + index * 4, 4);
      break;
    default:
      for (uint64_t bit = index * uint64_t(bps), end = bit + uint64_t(bps);
           bit < end; ++bit)
        v = v << 1 | ((row[bit / 8] >> (7 - bit % 8)) & 1);
  }
  const uint64_t max = (uint64_t(1) << bps) - 1;
  return uint16_t((uint64_t(v) * 65535 + max / 2) / max);
}

// An 8-bit sample: 16-bit ones keep their high byte, as they always have.
uint8_t Sample8(const uint8_t* row, uint64_t index, int bps) {
  return bps == 8 ? row[index] : uint8_t(Sample16(row, index, bps) >> 8);
}

void PutBe16(uint8_t* out, unsigned v) {
  out[0] = uint8_t(v >> 8);
  out[1] = uint8_t(v);
}

// Premultiplied 16-bit colour back to straight colour.
unsigned Unpremultiply16(unsigned c, unsigned a, bool subtractive) {
  if (a == 0) return subtractive ? 0 : 65535;
  return std::min<unsigned>(65535, (c * 65535u + a / 2) / a);
}

// How the stored samples of a page become the rows written: reduced to 8
// bits (or scaled to 16, `deep`), extra samples dropped, alpha kept apart
// or laid over white. Rows kept as they are (`as_is`) are written
// unchanged.
struct RowShape {
  uint32_t width = 0;
  uint16_t bps = 8, spp = 1;
  int channels = 1;
  bool as_is = true, separate = false, invert = false, subtractive = false;
  bool alpha = false, premultiplied = false, keep_alpha = true;
  bool alpha_only = false;  // the soft mask's rows instead of the colour
  bool deep = false;        // 16-bit big-endian samples out; keeps alpha

  int Needed() const { return channels + (alpha ? 1 : 0); }
  size_t OutRowBytes(uint64_t stored_row_bytes) const {
    const size_t bytes = deep ? 2 : 1;
    if (alpha_only) return width * bytes;
    return as_is ? size_t(stored_row_bytes) : size_t(width) * channels * bytes;
  }

  // `planes` holds one stored row per plane (one when chunky).
  void Shape(const uint8_t* const* planes, uint8_t* out) const {
    auto at = [&](uint32_t x, int s, const uint8_t** row) -> uint64_t {
      *row = separate ? planes[s] : planes[0];
      return separate ? uint64_t(x) : uint64_t(x) * spp + uint64_t(s);
    };
    if (deep) {
      const uint8_t* row;
      for (uint32_t x = 0; x < width; ++x) {
        unsigned a = 65535;
        if (alpha) {
          const uint64_t i = at(x, channels, &row);
          a = Sample16(row, i, bps);
        }
        if (alpha_only) {
          PutBe16(out + size_t(x) * 2, a);
          continue;
        }
        for (int c = 0; c < channels; ++c) {
          const uint64_t i = at(x, c, &row);
          unsigned v = Sample16(row, i, bps);
          if (invert) v = 65535 - v;
          if (alpha && premultiplied) v = Unpremultiply16(v, a, subtractive);
          PutBe16(out + (size_t(x) * channels + c) * 2, v);
        }
      }
      return;
    }
    auto sample = [&](uint32_t x, int s) -> uint8_t {
      const uint8_t* row;
      const uint64_t i = at(x, s, &row);
      return Sample8(row, i, bps);
    };
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t a = alpha ? sample(x, channels) : 255;
      if (alpha_only) {
        out[x] = a;
        continue;
      }
      uint8_t* px = out + size_t(x) * channels;
      for (int c = 0; c < channels; ++c) {
        uint8_t v = sample(x, c);
        if (invert) v = uint8_t(255 - v);
        if (alpha) {
          if (keep_alpha) {
            if (premultiplied) v = raster::Unpremultiply(v, a, subtractive);
          } else if (premultiplied) {
            if (!subtractive) v = uint8_t(std::min(255, v + (255 - a)));
          } else {
            v = raster::OverWhite(v, a, subtractive);
          }
        }
        px[c] = v;
      }
    }
  }
};

// Decoded bytes a band of a page read as it is written may hold: a row of
// tiles, or a row of each plane's strips.
constexpr uint64_t kMaxBandBytes = uint64_t(128) << 20;

// Sets the handle on page `dir`, which it may have left to count the
// file's later pages; a reset directory forgets the colour mode.
bool Seat(TIFF* tif, tdir_t dir, bool jpeg_rgb) {
  if (TIFFCurrentDirectory(tif) != dir && !TIFFSetDirectory(tif, dir))
    return false;
  return !jpeg_rgb ||
         TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
}

// Rows of a page too large to hold, read a band at a time when the page is
// written. Strips are read a row at a time: libtiff then fills each strip
// in parts, so memory stays at a row and a read-ahead whatever the strips'
// size; planes stored apart are read through a handle each, so that no
// handle goes back in its strips. Tiles are read a row of tiles at a time.
// A page with alpha is read twice, once for its colour, once for its soft
// mask.
class BandData : public ImageData {
 public:
  BandData(TiffPtr tif, std::string path, tdir_t dir, const Page& pg,
           uint64_t row_bytes, bool jpeg_rgb, RowShape shape)
      : tif_(std::move(tif)),
        path_(std::move(path)),
        dir_(dir),
        pg_(pg),
        row_bytes_(row_bytes),
        jpeg_rgb_(jpeg_rgb),
        shape_(shape) {
    pg_.extra_types = nullptr;  // libtiff's, gone with the directory
  }

  bool Write(Sink& out) override {
    if (!Seat(tif_.get(), dir_, jpeg_rgb_)) return false;
    out_.resize(shape_.OutRowBytes(row_bytes_));
    return pg_.tiled ? WriteTiles(out) : WriteStrips(out);
  }

 private:
  // Planes stored apart that are read: colour and alpha, not the extra
  // samples that are dropped.
  int Planes() const { return shape_.separate ? shape_.Needed() : 1; }

  void Emit(const uint8_t* const* planes, Sink& out) {
    if (shape_.as_is && !shape_.alpha_only) {
      out.Write(planes[0], size_t(row_bytes_));
      return;
    }
    shape_.Shape(planes, out_.data());
    out.Write(out_.data(), out_.size());
  }

  bool WriteStrips(Sink& out) {
    std::vector<TiffPtr> handles{tif_};
    for (int p = 1; p < Planes(); ++p) {
      TiffPtr h = OpenTiff(path_);
      Page again;
      if (!h || !Seat(h.get(), dir_, jpeg_rgb_) || !ReadPage(h.get(), again) ||
          again.width != pg_.width || again.height != pg_.height ||
          again.spp != pg_.spp || again.bps != pg_.bps ||
          again.planar != pg_.planar || again.tiled)
        return false;
      handles.push_back(std::move(h));
    }
    const size_t planes_n = static_cast<size_t>(Planes());
    std::vector<std::vector<uint8_t>> rows(
        planes_n, std::vector<uint8_t>(static_cast<size_t>(row_bytes_)));
    std::vector<const uint8_t*> planes;
    for (const auto& r : rows) planes.push_back(r.data());
    for (uint32_t y = 0; y < pg_.height; ++y) {
      for (int p = 0; p < Planes(); ++p) {
        if (TIFFReadScanline(handles[size_t(p)].get(), rows[size_t(p)].data(),
                             y, uint16_t(p)) < 0)
          return false;
      }
      Emit(planes.data(), out);
    }
    return true;
  }

  bool WriteTiles(Sink& out) {
    TIFF* const tif = tif_.get();
    uint32_t tw = 0, th = 0;
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) ||
        !TIFFGetField(tif, TIFFTAG_TILELENGTH, &th) || tw == 0 || th == 0)
      return false;
    const uint64_t unit_bits =
        uint64_t(shape_.bps) * (shape_.separate ? 1 : shape_.spp);
    const uint64_t tile_row = (uint64_t(tw) * unit_bits + 7) / 8;
    const uint64_t tile_size = uint64_t(TIFFTileSize64(tif));
    if (tile_size < tile_row * th || tile_size > kMaxBandBytes) return false;
    std::vector<uint8_t> tile(static_cast<size_t>(tile_size));
    std::vector<uint8_t> band(static_cast<size_t>(row_bytes_ * th * Planes()));
    std::vector<const uint8_t*> planes(static_cast<size_t>(Planes()));
    for (uint32_t y = 0; y < pg_.height; y += th) {
      const uint32_t rows = std::min(th, pg_.height - y);
      for (int p = 0; p < Planes(); ++p) {
        uint8_t* const dst = band.data() + size_t(p) * th * row_bytes_;
        for (uint64_t x = 0; x < pg_.width; x += tw) {
          if ((x * unit_bits) % 8) return false;
          const uint32_t index =
              TIFFComputeTile(tif, uint32_t(x), y, 0, uint16_t(p));
          if (TIFFReadEncodedTile(tif, index, tile.data(),
                                  tmsize_t(tile_size)) <
              tmsize_t(tile_row * th))
            return false;
          const uint64_t at = x * unit_bits / 8;
          const uint64_t n = std::min(
              (std::min<uint64_t>(tw, pg_.width - x) * unit_bits + 7) / 8,
              row_bytes_ - at);
          for (uint32_t r = 0; r < rows; ++r)
            std::memcpy(dst + r * row_bytes_ + at, &tile[r * tile_row],
                        size_t(n));
        }
      }
      for (uint32_t r = 0; r < rows; ++r) {
        for (int p = 0; p < Planes(); ++p)
          planes[size_t(p)] =
              band.data() + (size_t(p) * th + r) * size_t(row_bytes_);
        Emit(planes.data(), out);
      }
    }
    return true;
  }

  TiffPtr tif_;
  std::string path_;
  tdir_t dir_;
  Page pg_;
  uint64_t row_bytes_;  // of one plane
  bool jpeg_rgb_;
  RowShape shape_;
  std::vector<uint8_t> out_;
};

// Whether a page may be read as it is written: every strip or tile lies
// within the file, and a band's buffers stay within kMaxBandBytes. Its
// codes are then trusted until written, as a fax page's are.
bool CanStream(TIFF* tif, const Page& pg, uint64_t row_bytes, int planes) {
  if (pg.compression == COMPRESSION_OJPEG) return false;
  uint64_t rows_bytes = 0;
  if (!MulFits(row_bytes, uint64_t(planes), kMaxBandBytes, &rows_bytes))
    return false;
  if (pg.tiled) {
    uint32_t tw = 0, th = 0;
    uint64_t band = 0;
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) ||
        !TIFFGetField(tif, TIFFTAG_TILELENGTH, &th) || tw == 0 || th == 0 ||
        !MulFits(rows_bytes, th, kMaxBandBytes, &band) ||
        uint64_t(TIFFTileSize64(tif)) > kMaxBandBytes - band)
      return false;
  }
  const uint64_t file = uint64_t(TIFFGetSizeProc(tif)(TIFFClientdata(tif)));
  const uint32_t count =
      pg.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  for (uint32_t s = 0; s < count; ++s) {
    const uint64_t offset = TIFFGetStrileOffset(tif, s);
    const uint64_t size = TIFFGetStrileByteCount(tif, s);
    if (size == 0 || offset > file || size > file - offset) return false;
  }
  return true;
}

bool AlphaIndex(const Page& pg, int channels, bool* premultiplied) {
  if (pg.spp <= channels || pg.extra_count == 0 || !pg.extra_types)
    return false;
  const uint16_t type = pg.extra_types[0];
  // Grey or RGB with one sample more and no word on it: alpha, as other
  // readers take it (a file that states an unspecified sample keeps it
  // unread).
  if (!pg.extras_stated && pg.spp == channels + 1 && channels != 4) {
    *premultiplied = false;
    return true;
  }
  *premultiplied = type == EXTRASAMPLE_ASSOCALPHA;
  return type == EXTRASAMPLE_ASSOCALPHA || type == EXTRASAMPLE_UNASSALPHA;
}

// Exact samples through strips or tiles. Returns false when the page needs
// the general RGBA path instead; *failed tells a read error apart.
bool DecodeExact(const TiffPtr& handle, const std::string& path, const Page& pg,
                 const LoadOptions& opt, LoadedImage& out, bool* failed) {
  TIFF* const tif = handle.get();
  *failed = false;
  if (pg.sample_format != SAMPLEFORMAT_UINT) return false;
  int channels = 0;
  bool indexed = false, invert = false, subtractive = false;
  switch (pg.photometric) {
    case PHOTOMETRIC_MINISWHITE:
      invert = true;
      channels = 1;
      break;
    case PHOTOMETRIC_MINISBLACK:
      channels = 1;
      break;
    case PHOTOMETRIC_PALETTE:
      channels = 1;
      indexed = true;
      break;
    case PHOTOMETRIC_RGB:
      channels = 3;
      break;
    case PHOTOMETRIC_SEPARATED:
      if (pg.ink_set != INKSET_CMYK || pg.spp < 4) return false;
      channels = 4;
      subtractive = true;
      break;
    case PHOTOMETRIC_YCBCR:
      if (pg.compression != COMPRESSION_JPEG || pg.spp < 3) return false;
      // libjpeg converts to RGB while libtiff reads the strips.
      if (!TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
        return false;
      channels = 3;
      break;
    default:
      return false;
  }
  if (pg.spp < channels) return false;
  bool premultiplied = false;
  const bool alpha = AlphaIndex(pg, channels, &premultiplied);
  const bool extras = pg.spp > channels;
  const bool separate = pg.planar == PLANARCONFIG_SEPARATE && pg.spp > 1;
  const bool as_is =
      !extras && !separate && (pg.bps == 8 || (channels == 1 && pg.bps < 8));
  if (!as_is && pg.bps != 8 && (pg.bps < 9 || pg.bps > 32)) return false;
  // Deeper samples keep 16 bits where the document takes them (it then
  // takes soft masks too).
  const bool deep = pg.bps > 8 && opt.allow_16_bits && opt.allow_soft_mask;
  const uint64_t out_bytes = deep ? 2 : 1;
  if (indexed && (pg.bps > 8 || extras)) return false;
  if (pg.bps < 8 && (pg.bps & (pg.bps - 1))) return false;  // 1, 2, 4 only

  const uint64_t w = pg.width, h = pg.height;
  const uint64_t unit_bits = uint64_t(pg.bps) * (separate ? 1 : pg.spp);
  const uint64_t row_bytes = (w * unit_bits + 7) / 8;
  if (!pg.tiled && uint64_t(TIFFScanlineSize64(tif)) != row_bytes) return false;
  uint64_t plane_size = 0, all_size = 0, out_size = 0;
  const uint64_t in_memory =
      std::min(opt.max_decoded_in_memory, kMaxDecodedBytes);
  const bool held =
      MulFits(row_bytes, h, in_memory, &plane_size) &&
      MulFits(plane_size, separate ? pg.spp : 1, in_memory, &all_size);
  const bool streamed =
      !held &&
      CanStream(tif, pg, row_bytes, separate ? channels + (alpha ? 1 : 0) : 1);
  if (!held && !streamed) return false;
  if (!as_is && !streamed &&
      !MulFits(w * h * out_bytes, channels + (alpha ? 1 : 0), kMaxDecodedBytes,
               &out_size))
    return false;

  std::vector<uint8_t> samples;
  if (!streamed)
    samples = TakePage(opt.buffers, static_cast<size_t>(all_size), size_t(h));
  for (uint16_t p = 0; !streamed && p < (separate ? pg.spp : 1); ++p) {
    if (!ReadPlane(tif, pg, p, unit_bits, row_bytes,
                   samples.data() + p * plane_size)) {
      *failed = true;
      return false;
    }
  }

  out.bits_per_component = as_is ? pg.bps : deep ? 16 : 8;
  if (alpha && deep) out.soft_mask_bits = 16;
  out.color_space = indexed         ? ColorSpace::Indexed
                    : channels == 1 ? ColorSpace::Gray
                    : channels == 3 ? ColorSpace::RGB
                                    : ColorSpace::CMYK;
  if (indexed) {
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) {
      *failed = true;
      return false;
    }
    const size_t n = size_t(1) << pg.bps;
    out.palette.resize(n * 3);
    for (size_t i = 0; i < n; ++i) {
      out.palette[i * 3] = uint8_t(r[i] >> 8);
      out.palette[i * 3 + 1] = uint8_t(g[i] >> 8);
      out.palette[i * 3 + 2] = uint8_t(b[i] >> 8);
    }
    out.palette_base = ColorSpace::RGB;
  }
  if (as_is && invert) out.decode = "1 0";
  // One shape for the rows of a page read in bands and of a deep page held
  // whole.
  RowShape shape;
  shape.width = pg.width;
  shape.bps = pg.bps;
  shape.spp = pg.spp;
  shape.channels = channels;
  shape.as_is = as_is;
  shape.separate = separate;
  shape.invert = invert && !as_is;
  shape.subtractive = subtractive;
  shape.alpha = alpha;
  shape.premultiplied = premultiplied;
  shape.keep_alpha = opt.allow_soft_mask;
  shape.deep = deep;
  if (streamed) {
    const tdir_t dir = TIFFCurrentDirectory(tif);
    const bool jpeg_rgb = pg.photometric == PHOTOMETRIC_YCBCR;
    out.data = std::make_unique<BandData>(handle, path, dir, pg, row_bytes,
                                          jpeg_rgb, shape);
    if (alpha && opt.allow_soft_mask) {
      shape.alpha_only = true;
      out.soft_mask_data = std::make_unique<BandData>(
          handle, path, dir, pg, row_bytes, jpeg_rgb, shape);
    }
    return true;
  }
  if (as_is) {
    out.data = std::make_unique<BufferData>(std::move(samples));
    return true;
  }

  if (deep) {
    // Scale to 16 bits, drop extra samples, keep alpha apart: the rows
    // shaped as a streamed page's are.
    const size_t out_row = shape.OutRowBytes(row_bytes);
    std::vector<uint8_t> pixels = TakePage(opt.buffers, out_row * h);
    std::vector<uint8_t> alpha_rows(alpha ? size_t(w * h * 2) : 0);
    std::vector<const uint8_t*> planes(separate ? pg.spp : 1);
    for (uint64_t y = 0; y < h; ++y) {
      for (size_t p = 0; p < planes.size(); ++p)
        planes[p] = samples.data() + p * plane_size + y * row_bytes;
      shape.alpha_only = false;
      shape.Shape(planes.data(), pixels.data() + y * out_row);
      if (!alpha) continue;
      shape.alpha_only = true;
      shape.Shape(planes.data(), alpha_rows.data() + y * w * 2);
    }
    if (opt.buffers) opt.buffers->Give(std::move(samples));
    out.soft_mask = std::move(alpha_rows);
    out.data = std::make_unique<BufferData>(std::move(pixels));
    return true;
  }

  // Reduce to 8 bits, drop extra samples, keep alpha apart.
  std::vector<uint8_t> pixels =
      TakePage(opt.buffers, size_t(w * h * channels), size_t(h));
  std::vector<uint8_t> alpha_bytes(alpha ? size_t(w * h) : 0);
  auto sample = [&](uint64_t x, uint64_t y, int s) -> uint8_t {
    return separate ? Sample8(samples.data() + s * plane_size + y * row_bytes,
                              x, pg.bps)
                    : Sample8(samples.data() + y * row_bytes, x * pg.spp + s,
                              pg.bps);
  };
  for (uint64_t y = 0; y < h; ++y) {
    for (uint64_t x = 0; x < w; ++x) {
      uint8_t* px = pixels.data() + (y * w + x) * channels;
      for (int c = 0; c < channels; ++c) {
        const uint8_t v = sample(x, y, c);
        px[c] = invert ? uint8_t(255 - v) : v;
      }
      if (alpha) alpha_bytes[y * w + x] = sample(x, y, channels);
    }
  }
  samples = std::vector<uint8_t>();
  if (alpha)
    raster::ApplyAlpha(pixels, channels, subtractive, premultiplied,
                       alpha_bytes, opt.allow_soft_mask, out);
  out.data = std::make_unique<BufferData>(std::move(pixels));
  return true;
}

// Everything else libtiff can turn into RGBA (YCbCr without JPEG, CIELab,
// old-style JPEG, 16-bit palettes).
bool DecodeRgba(TIFF* tif, const Page& pg, const LoadOptions& opt,
                LoadedImage& out) {
  char message[1024];
  if (!TIFFRGBAImageOK(tif, message)) return false;
  const uint64_t w = pg.width, h = pg.height;
  uint64_t raster_size = 0;
  if (!MulFits(w * 4, h, std::min(opt.max_decoded_in_memory, kMaxDecodedBytes),
               &raster_size))
    return false;
  TIFFRGBAImage img;
  if (!TIFFRGBAImageBegin(&img, tif, 1, message)) return false;
  struct Ender {
    TIFFRGBAImage* img;
    ~Ender() { TIFFRGBAImageEnd(img); }
  } ender{&img};
  // Rows as stored: the page is turned by its orientation when placed,
  // whichever way it was decoded.
  img.orientation = ORIENTATION_TOPLEFT;
  img.req_orientation = ORIENTATION_TOPLEFT;
  std::vector<uint32_t> raster(size_t(w * h));
  if (!TIFFRGBAImageGet(&img, raster.data(), uint32_t(w), uint32_t(h)))
    return false;
  const bool alpha = img.alpha != 0;
  std::vector<uint8_t> pixels(size_t(w * h * 3));
  std::vector<uint8_t> alpha_bytes(alpha ? size_t(w * h) : 0);
  for (size_t i = 0; i < raster.size(); ++i) {
    const uint32_t v = raster[i];
    pixels[i * 3] = uint8_t(TIFFGetR(v));
    pixels[i * 3 + 1] = uint8_t(TIFFGetG(v));
    pixels[i * 3 + 2] = uint8_t(TIFFGetB(v));
    if (alpha) alpha_bytes[i] = uint8_t(TIFFGetA(v));
  }
  raster = std::vector<uint32_t>();
  out.color_space = ColorSpace::RGB;
  out.bits_per_component = 8;
  // The RGBA interface hands colour premultiplied by alpha.
  if (alpha)
    raster::ApplyAlpha(pixels, 3, false, true, alpha_bytes, opt.allow_soft_mask,
                       out);
  out.data = std::make_unique<BufferData>(std::move(pixels));
  return true;
}

bool LoadTiffImpl(const std::string& path, const LoadOptions& opt,
                  LoadedImage& out) {
  if (opt.page < 1) return false;
  TiffPtr owned;
  TIFF* const tif = OpenPage(path, opt, owned);
  if (!tif) return false;
  Page pg;
  // Said even of a page that states no colour model.
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &pg.sample_format);
  if (pg.sample_format == SAMPLEFORMAT_IEEEFP) {
    if (opt.refusal)
      *opt.refusal =
          "Its samples are floating-point numbers, scientific data with no "
          "one right mapping to a picture.";
    return false;
  }
  if (!ReadPage(tif, pg)) return false;
  // A page beyond the decoded limit is read row by row, and may not claim
  // more than its file could expand to.
  constexpr uint64_t kMaxExpansion = 4096;
  const uint64_t file = uint64_t(TIFFGetSizeProc(tif)(TIFFClientdata(tif)));
  uint64_t bits = 0;
  if (!MulFits(uint64_t(pg.width) * pg.spp * pg.bps, pg.height,
               std::max(kMaxDecodedBytes, file * kMaxExpansion) * 8, &bits))
    return false;

  out = LoadedImage();
  out.width = int(pg.width);
  out.height = int(pg.height);
  SetResolution(tif, out);
  // libtiff drops a value outside 1 to 8 and reports the default.
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  out.orientation = StatedOrientation(orientation);
  // Bilevel pages are black and white whatever profile they state.
  uint32_t profile_size = 0;
  const uint8_t* profile = nullptr;
  if (!(pg.bps == 1 && pg.spp == 1) &&
      TIFFGetField(tif, TIFFTAG_ICCPROFILE, &profile_size, &profile) &&
      profile && profile_size > 0 && profile_size <= kMaxProfileBytes)
    out.icc_profile.assign(profile, profile + profile_size);
  if (opt.keep_encoded && TryFaxPassThrough(owned, pg, out)) return true;
  if (opt.keep_encoded && TryJpegPassThrough(tif, pg, out)) return true;
  if (!UncompressedCountsCover(tif, pg)) return false;
  if (!WithinDecodeBudget(opt, file, (bits + 7) / 8)) return false;
  out.held_alone = HeldAlone(file, (bits + 7) / 8);
  bool failed = false;
  if (DecodeExact(owned, path, pg, opt, out, &failed)) return true;
  if (failed) return false;
  return DecodeRgba(tif, pg, opt, out);
}

}  // namespace

bool LoadTiff(const std::string& path, const LoadOptions& opt,
              LoadedImage& out) {
  try {
    if (LoadTiffImpl(path, opt, out)) return true;
  } catch (const std::bad_alloc&) {
  }
  out = LoadedImage();
  // A handle that failed once is not trusted for the next page.
  if (opt.cache) opt.cache->reset();
  return false;
}

}  // namespace qb::pdf
