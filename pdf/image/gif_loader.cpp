// GIF files through giflib: the first frame drawn onto the logical screen,
// kept as indexed colour with its transparent index as a colour-key mask.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "pdf/image/image.h"
#include "pdf/image/loader_util.h"
#include "pdf/image/page_buffers.h"
#include "platform/file_io.h"

namespace qb::pdf {

namespace {

int ReadFn(GifFileType* gif, GifByteType* data, int length) {
  FILE* f = static_cast<FILE*>(gif->UserData);
  return length <= 0 ? 0 : int(std::fread(data, 1, size_t(length), f));
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

// Reads records up to the first image descriptor; the graphic control
// extension before it gives the transparent index.
bool ReadToFirstImage(GifFileType* gif, int& transparent) {
  transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == IMAGE_DESC_RECORD_TYPE) {
      return DGifGetImageDesc(gif) != GIF_ERROR;
    }
    if (type == TERMINATE_RECORD_TYPE) return false;
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* ext = nullptr;
    if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && ext) {
      GraphicsControlBlock gcb;
      if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) {
        transparent = gcb.TransparentColor;
      }
    }
    while (ext) {
      if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return false;
    }
  }
}

// The first frame on its logical screen, the screen made as it is
// written: outside the frame every pixel is the fill index. For a screen
// far larger than its frame, which is all a file's data can draw.
class GifScreen : public ImageData {
 public:
  GifScreen(std::vector<uint8_t> frame, std::vector<int64_t> rows,
            uint64_t left, uint64_t top, uint64_t line, uint64_t width,
            uint64_t height, uint8_t fill)
      : frame_(std::move(frame)),
        rows_(std::move(rows)),
        left_(left),
        top_(top),
        line_(line),
        width_(width),
        height_(height),
        fill_(fill) {}
  bool Write(Sink& out) override {
    std::vector<uint8_t> piece(size_t(std::min<uint64_t>(width_, 1 << 20)));
    for (uint64_t y = 0; y < height_; ++y) {
      const int64_t at_row =
          y >= top_ && y - top_ < rows_.size() ? rows_[y - top_] : -1;
      for (uint64_t at = 0; at < width_; at += piece.size()) {
        const uint64_t size = std::min<uint64_t>(piece.size(), width_ - at);
        std::fill(piece.begin(), piece.begin() + long(size), fill_);
        const uint64_t from = std::max(at, left_);
        const uint64_t to = std::min(at + size, left_ + line_);
        if (at_row >= 0 && from < to)
          std::memcpy(&piece[from - at],
                      &frame_[size_t(at_row) + (from - left_)], to - from);
        out.Write(piece.data(), size_t(size));
      }
    }
    return true;
  }

 private:
  std::vector<uint8_t> frame_;  // the visible lines in the order they came
  std::vector<int64_t> rows_;   // each frame row's line in frame_, or -1
  uint64_t left_, top_, line_, width_, height_;
  uint8_t fill_;
};

}  // namespace

bool LoadGif(const std::string& path, const LoadOptions& opt,
             LoadedImage& out) {
  raster::FilePtr file = raster::OpenForRead(path);
  if (!file) return false;
  const int64_t file_size = FileSize(file.get());
  int error = 0;
  GifPtr gif(DGifOpen(file.get(), ReadFn, &error));
  if (!gif) return false;
  int transparent = -1;
  if (!ReadToFirstImage(gif.get(), transparent)) return false;

  const GifImageDesc& desc = gif->Image;
  if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0) {
    return false;
  }
  uint64_t screen_w = uint64_t(gif->SWidth);
  uint64_t screen_h = uint64_t(gif->SHeight);
  if (screen_w == 0 || screen_h == 0) {
    // Some writers leave the screen empty; the frame then defines it.
    screen_w = uint64_t(desc.Left) + desc.Width;
    screen_h = uint64_t(desc.Top) + desc.Height;
  }
  if (!raster::FitsDecodeLimit(screen_w, screen_h, 1, desc.Width)) return false;

  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (map && (!map->Colors || map->ColorCount <= 0)) return false;
  // Without a colour table anywhere the format leaves the colours to the
  // reader: each index is that level of grey, as other readers show it.
  const int colours = map ? map->ColorCount : 256;
  if (transparent >= colours) transparent = -1;

  const size_t w = size_t(screen_w), h = size_t(screen_h);
  const uint8_t fill =
      uint8_t(transparent >= 0 ? transparent : gif->SBackGroundColor);
  // The part of the frame on the screen, kept line by line as the data
  // gives it: an LZW code is at least 3 bits and stands for at most 4096
  // pixels, so a file holds at most about 10923 pixels a byte, however
  // large a frame it states.
  const uint64_t left = uint64_t(desc.Left), top = uint64_t(desc.Top);
  const size_t line_bytes =
      left < w ? std::min<size_t>(size_t(desc.Width), w - left) : 0;
  const uint64_t frame_rows =
      top < h ? std::min<uint64_t>(uint64_t(desc.Height), h - top) : 0;
  std::vector<uint8_t> frame;
  frame.reserve(size_t(std::min<uint64_t>(
      line_bytes * frame_rows,
      uint64_t(std::max<int64_t>(file_size, 0)) * 10923 + (1 << 20))));
  std::vector<int64_t> rows(size_t(frame_rows), -1);
  std::vector<GifPixelType> line(size_t(desc.Width));
  // Interlaced rows arrive in four passes.
  static const int kStart[] = {0, 4, 2, 1};
  static const int kStep[] = {8, 8, 4, 2};
  int pass = 0, y = 0;
  for (int i = 0; i < desc.Height; ++i) {
    if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) {
      return false;
    }
    int row = i;
    if (desc.Interlace) {
      while (y >= desc.Height) y = kStart[++pass];
      row = y;
      y += kStep[pass];
    }
    if (uint64_t(row) >= frame_rows || line_bytes == 0) continue;
    rows[size_t(row)] = int64_t(frame.size());
    frame.insert(frame.end(), line.begin(), line.begin() + long(line_bytes));
  }
  line = {};

  std::unique_ptr<ImageData> data;
  if (w * h > 2 * frame.size() + (1 << 20)) {
    data = std::make_unique<GifScreen>(std::move(frame), std::move(rows), left,
                                       top, line_bytes, w, h, fill);
  } else {
    std::vector<uint8_t> canvas = TakePage(opt.buffers, w * h);
    std::fill(canvas.begin(), canvas.end(), fill);
    for (size_t r = 0; r < rows.size(); ++r)
      if (rows[r] >= 0)
        std::memcpy(&canvas[(top + r) * w + left], &frame[size_t(rows[r])],
                    line_bytes);
    data = std::make_unique<raster::BufferData>(std::move(canvas));
  }

  LoadedImage img;
  img.width = int(w);
  img.height = int(h);
  img.color_space = ColorSpace::Indexed;
  img.palette_base = ColorSpace::RGB;
  // Codes may exceed the map's size; a full table keeps every index valid.
  img.palette.assign(256 * 3, 0);
  for (int i = 0; i < std::min(colours, 256); ++i) {
    const GifColorType grey = {uint8_t(i), uint8_t(i), uint8_t(i)};
    const GifColorType& c = map ? map->Colors[i] : grey;
    img.palette[i * 3] = c.Red;
    img.palette[i * 3 + 1] = c.Green;
    img.palette[i * 3 + 2] = c.Blue;
  }
  img.bits_per_component = 8;
  if (transparent >= 0) img.color_key = {transparent, transparent};
  img.data = std::move(data);
  out = std::move(img);
  return true;
}

}  // namespace qb::pdf
