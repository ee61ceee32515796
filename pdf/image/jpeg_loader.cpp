// JPEG files are embedded as they are (DCTDecode): a marker walk finds the
// frame, the resolution and the Adobe marker, and proves the file reaches EOI.
// Arithmetic-coded ones, which many readers cannot be trusted to decode,
// are decoded through libjpeg and deflated instead.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>  // after the headers it needs and does not include

#include "pdf/image/color_profile.h"
#include "pdf/image/image.h"
#include "pdf/image/jpeg_errors.h"
#include "pdf/image/loader_util.h"
#include "pdf/image/orientation.h"
#include "pdf/image/page_buffers.h"

namespace qb::pdf {

namespace {

constexpr size_t kReadChunk = 64 * 1024;

// Buffered forward reader over a FILE that knows its absolute position.
class ByteReader {
 public:
  explicit ByteReader(FILE* f) : f_(f), buf_(kReadChunk) {}

  int Get() {
    if (pos_ == len_ && !Fill()) return -1;
    return buf_[pos_++];
  }
  bool Read(uint8_t* dst, size_t n) {
    while (n > 0) {
      if (pos_ == len_ && !Fill()) return false;
      size_t take = std::min(n, len_ - pos_);
      std::memcpy(dst, &buf_[pos_], take);
      pos_ += take;
      dst += take;
      n -= take;
    }
    return true;
  }
  bool Skip(size_t n) {
    while (n > 0) {
      if (pos_ == len_ && !Fill()) return false;
      size_t take = std::min(n, len_ - pos_);
      pos_ += take;
      n -= take;
    }
    return true;
  }
  // Skips entropy-coded data up to the next marker that is neither a
  // stuffed zero nor a restart marker; returns its code, -1 at end of file.
  int NextMarkerInScan() {
    for (;;) {
      if (pos_ == len_ && !Fill()) return -1;
      const void* hit = std::memchr(&buf_[pos_], 0xFF, len_ - pos_);
      if (!hit) {
        pos_ = len_;
        continue;
      }
      pos_ = static_cast<const uint8_t*>(hit) - buf_.data() + 1;
      int c;
      do {
        c = Get();
      } while (c == 0xFF);
      if (c < 0) return -1;
      if (c == 0x00 || (c >= 0xD0 && c <= 0xD7)) continue;
      return c;
    }
  }
  uint64_t position() const { return base_ + pos_; }

 private:
  bool Fill() {
    base_ += len_;
    pos_ = 0;
    len_ = std::fread(buf_.data(), 1, buf_.size(), f_);
    return len_ > 0;
  }

  FILE* f_;
  std::vector<uint8_t> buf_;
  size_t pos_ = 0;
  size_t len_ = 0;
  uint64_t base_ = 0;
};

class JpegData : public ImageData {
 public:
  JpegData(raster::FilePtr file, uint64_t length)
      : file_(std::move(file)), length_(length) {}
  bool Write(Sink& out) override {
    return raster::CopyRange(file_.get(), 0, length_, out);
  }
  uint64_t Size() const override { return length_; }
  bool ReadRange(uint64_t offset, uint8_t* out, size_t size) override {
    return offset <= length_ && size <= length_ - offset &&
           SeekTo(file_.get(), offset) &&
           std::fread(out, 1, size, file_.get()) == size;
  }

 private:
  raster::FilePtr file_;
  uint64_t length_;
};

struct Density {
  double x = 0;
  double y = 0;
  bool Known() const { return x > 0 && y > 0; }
};

uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// JFIF density; units 0 only give the aspect ratio.
Density ParseJfif(const std::vector<uint8_t>& seg) {
  Density d;
  if (seg.size() < 12 || std::memcmp(seg.data(), "JFIF\0", 5) != 0) return d;
  int units = seg[7];
  double scale = units == 1 ? 1.0 : units == 2 ? 2.54 : 0.0;
  d.x = Be16(&seg[8]) * scale;
  d.y = Be16(&seg[10]) * scale;
  return d;
}

// An ICC profile comes in APP2 segments of up to 64 KB, each naming its
// place and the count. A profile with a part missing, twice or out of
// range is dropped, as is one beyond the profile limit.
class ProfileChunks {
 public:
  void Add(const std::vector<uint8_t>& seg) {
    static const char kTag[] = "ICC_PROFILE";  // with its terminating zero
    if (seg.size() < 14 || std::memcmp(seg.data(), kTag, sizeof kTag) != 0)
      return;
    const int place = seg[12], count = seg[13];
    if (place == 0 || count == 0 || place > count ||
        (count_ && count != count_)) {
      bad_ = true;
      return;
    }
    count_ = count;
    chunks_.resize(size_t(count));
    total_ += seg.size() - 14;
    if (!chunks_[place - 1].empty() || seg.size() == 14 ||
        total_ > kMaxProfileBytes) {
      bad_ = true;
      return;
    }
    chunks_[place - 1].assign(seg.begin() + 14, seg.end());
  }
  std::vector<uint8_t> Joined() const {
    std::vector<uint8_t> profile;
    if (bad_ || chunks_.empty()) return profile;
    for (const auto& chunk : chunks_) {
      if (chunk.empty()) return {};
      profile.insert(profile.end(), chunk.begin(), chunk.end());
    }
    return profile;
  }

 private:
  std::vector<std::vector<uint8_t>> chunks_;
  int count_ = 0;
  size_t total_ = 0;
  bool bad_ = false;
};

struct ExifFacts {
  bool found = false;
  Density density;
  long orientation = 0;  // 0 when not stated
};

// XResolution / YResolution / ResolutionUnit and Orientation of the EXIF
// block's first IFD.
ExifFacts ParseExif(const std::vector<uint8_t>& seg) {
  ExifFacts facts;
  Density& d = facts.density;
  if (seg.size() < 14 || std::memcmp(seg.data(), "Exif\0\0", 6) != 0)
    return facts;
  facts.found = true;
  const uint8_t* t = seg.data() + 6;
  const size_t n = seg.size() - 6;
  bool le;
  if (t[0] == 'I' && t[1] == 'I') {
    le = true;
  } else if (t[0] == 'M' && t[1] == 'M') {
    le = false;
  } else {
    return facts;
  }
  auto u16 = [&](size_t off) -> uint32_t {
    return le ? t[off] | t[off + 1] << 8 : t[off] << 8 | t[off + 1];
  };
  auto u32 = [&](size_t off) -> uint32_t {
    return le ? u16(off) | u16(off + 2) << 16 : u16(off) << 16 | u16(off + 2);
  };
  if (u16(2) != 42) return facts;
  uint64_t ifd = u32(4);
  if (ifd + 2 > n) return facts;
  uint32_t count = u16(ifd);
  double xres = 0, yres = 0;
  uint32_t unit = 2;  // inches unless stated
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t e = ifd + 2 + uint64_t(i) * 12;
    if (e + 12 > n) break;
    uint32_t tag = u16(e), type = u16(e + 2), cnt = u32(e + 4);
    if ((tag == 0x011A || tag == 0x011B) && type == 5 && cnt >= 1) {
      uint64_t off = u32(e + 8);
      if (off + 8 > n) continue;
      uint32_t num = u32(off), den = u32(off + 4);
      double v = den ? double(num) / den : 0;
      (tag == 0x011A ? xres : yres) = v;
    } else if (tag == 0x0128 && type == 3 && cnt >= 1) {
      unit = u16(e + 8);
    } else if (tag == 0x0112 && type == 3 && cnt == 1) {
      facts.orientation = long(u16(e + 8));
    }
  }
  double scale = unit == 2 ? 1.0 : unit == 3 ? 2.54 : 0.0;
  d.x = xres * scale;
  d.y = yres * scale;
  return facts;
}

bool IsRefusedFrame(int m) {
  // Lossless and hierarchical frames: libjpeg reads neither.
  return m == 0xC3 || (m >= 0xC5 && m <= 0xC7) || m == 0xCB ||
         (m >= 0xCD && m <= 0xCF);
}

// Sequential and progressive DCT frames, Huffman- or arithmetic-coded.
bool IsDctFrame(int m) {
  return (m >= 0xC0 && m <= 0xC2) || m == 0xC9 || m == 0xCA;
}

// The Guarded* functions hold setjmp: their frames (and every frame libjpeg
// may longjmp across) keep only trivially destructible locals.
bool GuardedStart(jpeg_decompress_struct* cinfo, FILE* f) {
  if (setjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump)) return false;
  jpeg_stdio_src(cinfo, f);
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
  // Colour as stored (YCbCr to RGB, YCCK to CMYK), as DCTDecode gives it.
  cinfo->out_color_space = cinfo->num_components == 1   ? JCS_GRAYSCALE
                           : cinfo->num_components == 3 ? JCS_RGB
                                                        : JCS_CMYK;
  return jpeg_start_decompress(cinfo) != 0;
}

bool GuardedRows(jpeg_decompress_struct* cinfo, uint8_t* out,
                 size_t row_bytes) {
  if (setjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump)) return false;
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = out + size_t(cinfo->output_scanline) * row_bytes;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

// The whole file's samples through libjpeg, `components` to a pixel.
bool DecodeSamples(FILE* f, const LoadOptions& opt, int width, int height,
                   int components, std::vector<uint8_t>& out) {
  if (!raster::FitsDecodeLimit(uint64_t(width), uint64_t(height),
                               uint64_t(components)) ||
      !SeekTo(f, 0))
    return false;
  jpeg_decompress_struct cinfo;
  JpegErrors error;
  error.Attach(reinterpret_cast<j_common_ptr>(&cinfo));
  jpeg_create_decompress(&cinfo);
  struct Destroyer {
    jpeg_decompress_struct* cinfo;
    ~Destroyer() { jpeg_destroy_decompress(cinfo); }
  } destroyer{&cinfo};
  if (!GuardedStart(&cinfo, f) || int(cinfo.output_width) != width ||
      int(cinfo.output_height) != height ||
      cinfo.output_components != components)
    return false;
  const size_t row_bytes = size_t(width) * size_t(components);
  out = TakePage(opt.buffers, row_bytes * size_t(height));
  return GuardedRows(&cinfo, out.data(), row_bytes);
}

}  // namespace

bool LoadJpeg(const std::string& path, const LoadOptions& opt,
              LoadedImage& out) {
  raster::FilePtr file = raster::OpenForRead(path);
  if (!file) return false;
  // A file that ends in EOI needs no walk through its entropy-coded data,
  // which would read every byte once more before the copy.
  const int64_t file_size = FileSize(file.get());
  bool ends_in_eoi = false;
  if (file_size >= 4) {
    uint8_t tail[2];
    ends_in_eoi = SeekTo(file.get(), uint64_t(file_size) - 2) &&
                  std::fread(tail, 1, 2, file.get()) == 2 && tail[0] == 0xFF &&
                  tail[1] == 0xD9;
  }
  if (!SeekTo(file.get(), 0)) return false;
  ByteReader in(file.get());
  if (in.Get() != 0xFF || in.Get() != 0xD8 || in.Get() != 0xFF) return false;

  bool have_frame = false, have_scan = false, adobe = false;
  bool arithmetic = false;
  int width = 0, height = 0, components = 0;
  Density jfif;
  ExifFacts exif;
  ProfileChunks profile;
  std::vector<uint8_t> seg;
  int marker = -1;
  bool after_prefix = true;  // the 0xFF of the next marker is consumed
  uint64_t length = 0;
  for (;;) {
    if (marker < 0) {
      int c = after_prefix ? 0xFF : in.Get();
      after_prefix = false;
      if (c == 0xFF) {
        do {
          marker = in.Get();
        } while (marker == 0xFF);
      }
      // Stray bytes between segments, a stuffed zero among them, are
      // skipped up to the next marker, as decoders do.
      if (c >= 0 && (c != 0xFF || marker == 0x00))
        marker = in.NextMarkerInScan();
      if (marker < 0) return false;
    }
    const int m = marker;
    marker = -1;
    if (m == 0xD9) break;
    if (m == 0xD8) return false;
    if ((m >= 0xD0 && m <= 0xD7) || m == 0x01) continue;
    uint8_t lenb[2];
    if (!in.Read(lenb, 2)) return false;
    const size_t len = Be16(lenb);
    if (len < 2) return false;
    const size_t body = len - 2;
    const bool wanted =
        IsDctFrame(m) || m == 0xE0 || m == 0xE1 || m == 0xE2 || m == 0xEE;
    if (IsRefusedFrame(m)) return false;
    if (wanted) {
      seg.resize(body);
      if (!in.Read(seg.data(), body)) return false;
    } else if (!in.Skip(body)) {
      return false;
    }
    if (IsDctFrame(m)) {
      if (have_frame || body < 6) return false;
      have_frame = true;
      arithmetic = m == 0xC9 || m == 0xCA;
      height = Be16(&seg[1]);
      width = Be16(&seg[3]);
      components = seg[5];
      if (seg[0] == 12 && opt.refusal) {
        *opt.refusal =
            "It is a 12-bit JPEG, which the JPEG library built into this "
            "program does not decode.";
      }
      if (seg[0] != 8 || width == 0 || height == 0) return false;
      if (components != 1 && components != 3 && components != 4) return false;
      if (body < 6 + size_t(3) * components) return false;
    } else if (m == 0xE0 && !jfif.Known()) {
      jfif = ParseJfif(seg);
    } else if (m == 0xE1 && !(exif.found && exif.density.Known())) {
      const ExifFacts more = ParseExif(seg);
      if (!exif.density.Known()) exif.density = more.density;
      if (!exif.found) exif.orientation = more.orientation;
      exif.found = exif.found || more.found;
    } else if (m == 0xE2) {
      profile.Add(seg);
    } else if (m == 0xEE) {
      adobe = adobe || (body >= 5 && std::memcmp(seg.data(), "Adobe", 5) == 0);
    } else if (m == 0xDA) {
      if (!have_frame) return false;
      have_scan = true;
      if (ends_in_eoi) {
        length = uint64_t(file_size);
        break;
      }
      marker = in.NextMarkerInScan();
      if (marker < 0) return false;
    }
  }
  if (!have_frame || !have_scan) return false;
  if (length == 0) length = in.position();

  Density d = jfif.Known() ? jfif : exif.density;
  out.width = width;
  out.height = height;
  out.dpi_x = d.Known() ? d.x : 0;
  out.dpi_y = d.Known() ? d.y : 0;
  out.color_space = components == 1   ? ColorSpace::Gray
                    : components == 3 ? ColorSpace::RGB
                                      : ColorSpace::CMYK;
  out.bits_per_component = 8;
  out.filter = arithmetic ? "" : "DCTDecode";
  out.decode_parms.clear();
  // Adobe applications store CMYK inverted.
  out.decode = adobe && components == 4 ? "1 0 1 0 1 0 1 0" : "";
  out.palette.clear();
  out.color_key.clear();
  out.soft_mask.clear();
  out.orientation = StatedOrientation(exif.orientation);
  out.icc_profile = profile.Joined();
  if (arithmetic) {
    std::vector<uint8_t> samples;
    if (!DecodeSamples(file.get(), opt, width, height, components, samples))
      return false;
    out.data = std::make_unique<raster::BufferData>(std::move(samples));
    return true;
  }
  out.data = std::make_unique<JpegData>(std::move(file), length);
  return true;
}

}  // namespace qb::pdf
