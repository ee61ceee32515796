// GIF files through giflib: the first frame drawn onto the logical screen,
// kept as indexed colour with its transparent index as a colour-key mask.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "pdf/image/image.h"
#include "pdf/image/loader_util.h"
#include "pdf/page_buffers.h"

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

}  // namespace

bool LoadGif(const std::string& path, const LoadOptions& opt,
             LoadedImage& out) {
  raster::FilePtr file = raster::OpenForRead(path);
  if (!file) return false;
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
  if (!map || !map->Colors || map->ColorCount <= 0) return false;
  if (transparent >= map->ColorCount) transparent = -1;

  const size_t w = size_t(screen_w), h = size_t(screen_h);
  const uint8_t fill =
      uint8_t(transparent >= 0 ? transparent : gif->SBackGroundColor);
  std::vector<uint8_t> canvas = TakePage(opt.buffers, w * h);
  if (fill != 0) std::fill(canvas.begin(), canvas.end(), fill);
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
    const uint64_t cy = uint64_t(desc.Top) + row;
    if (cy >= h || uint64_t(desc.Left) >= w) continue;
    const size_t n = std::min<size_t>(desc.Width, w - desc.Left);
    std::memcpy(&canvas[cy * w + desc.Left], line.data(), n);
  }

  LoadedImage img;
  img.width = int(w);
  img.height = int(h);
  img.color_space = ColorSpace::Indexed;
  img.palette_base = ColorSpace::RGB;
  // Codes may exceed the map's size; a full table keeps every index valid.
  img.palette.assign(256 * 3, 0);
  for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
    img.palette[i * 3] = map->Colors[i].Red;
    img.palette[i * 3 + 1] = map->Colors[i].Green;
    img.palette[i * 3 + 2] = map->Colors[i].Blue;
  }
  img.bits_per_component = 8;
  if (transparent >= 0) img.color_key = {transparent, transparent};
  img.data = std::make_unique<raster::BufferData>(std::move(canvas));
  out = std::move(img);
  return true;
}

}  // namespace qb::pdf
