#include "pdf/image_writer.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "pdf/base/error.h"
#include "pdf/deflate.h"
#include "pdf/row_filter.h"

namespace qb::pdf {
namespace {

int Components(ColorSpace space) {
  switch (space) {
    case ColorSpace::Gray:
      return 1;
    case ColorSpace::RGB:
      return 3;
    case ColorSpace::CMYK:
      return 4;
    case ColorSpace::Indexed:
      return 1;
  }
  return 0;
}

const char* DeviceName(ColorSpace space) {
  switch (space) {
    case ColorSpace::Gray:
      return "/DeviceGray";
    case ColorSpace::CMYK:
      return "/DeviceCMYK";
    default:
      return "/DeviceRGB";
  }
}

// Loader-made dictionary fragments are pasted into the file, so only the
// characters of numbers, names and blanks may pass.
bool IsPlainToken(const std::string& text) {
  for (char c : text) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
              (c >= 'A' && c <= 'Z') || c == ' ' || c == '.' || c == '-' ||
              c == '/';
    if (!ok) return false;
  }
  return true;
}

// The colour space of `space`, through the image's profile when it has one.
std::string SpaceOf(const LoadedImage& image, ColorSpace space) {
  if (!image.icc_object) return DeviceName(space);
  return "[/ICCBased " + Ref(image.icc_object) + "]";
}

std::string IntList(const std::vector<int>& values) {
  std::string out;
  for (int v : values) {
    if (!out.empty()) out += ' ';
    out += std::to_string(v);
  }
  return out;
}

// Rows of unknown source through PNG filters on their way to deflate. The
// rows are gathered in bands of up to 64 rows (4 MB); the first band, and
// one every kRetrial rows after it, is tried as a page held in memory is
// and picks the one of `choices` that the rows up to the next trial get: a
// scan's margins and its picture may want different filters. A trial
// deflates 24 rows per choice, so one every 1536 rows costs what a held
// page's does.
class RowFilterSink : public Sink {
 public:
  RowFilterSink(Sink& next, size_t row_bytes, size_t step,
                std::vector<int> choices, int level)
      : next_(next),
        row_bytes_(row_bytes),
        step_(step),
        choices_(std::move(choices)),
        level_(level),
        band_rows_(std::clamp<size_t>((size_t(4) << 20) / row_bytes, 1, 64)),
        prior_(row_bytes) {
    band_.reserve(band_rows_ * row_bytes_);
  }
  void Write(const uint8_t* data, size_t size) override {
    const size_t band_bytes = band_rows_ * row_bytes_;
    while (size > 0) {
      const size_t take = std::min(size, band_bytes - band_.size());
      band_.insert(band_.end(), data, data + take);
      data += take;
      size -= take;
      if (band_.size() == band_bytes) EndBand();
    }
  }
  // Writes out a last row cut short, filled up with zeros; the writer
  // finishes the stages after this one.
  void EndRows() {
    if (const size_t part = band_.size() % row_bytes_)
      band_.resize(band_.size() + row_bytes_ - part, 0);
    EndBand();
  }
  void Finish() override {
    EndRows();
    next_.Finish();
  }

 private:
  void EndBand() {
    if (band_.empty()) return;
    // A blank band filters to zeros whatever the choice: no trial, so a
    // canvas mostly background costs no deflate pass per band.
    const bool blank =
        std::all_of(band_.begin(), band_.end(), [](uint8_t b) { return !b; });
    if (first_ || (since_trial_ >= kRetrial && !blank)) {
      choice_ = BestRowFilter(band_, row_bytes_, step_, level_, choices_);
      since_trial_ = 0;
    }
    since_trial_ += band_.size() / row_bytes_;
    PngRowFilter filter(row_bytes_, step_, choice_);
    const uint8_t* prior = first_ ? nullptr : prior_.data();
    // The band in one write: narrow rows would cost a call each.
    out_.resize(band_.size() / row_bytes_ * (row_bytes_ + 1));
    uint8_t* to = out_.data();
    for (size_t at = 0; at < band_.size(); at += row_bytes_) {
      filter.Filter(&band_[at], prior, to);
      to += row_bytes_ + 1;
      prior = &band_[at];
    }
    next_.Write(out_.data(), out_.size());
    std::memcpy(prior_.data(), prior, row_bytes_);
    first_ = false;
    band_.clear();
  }

  static constexpr size_t kRetrial = 1536;

  Sink& next_;
  size_t row_bytes_, step_;
  std::vector<int> choices_;
  int level_;
  size_t band_rows_;
  int choice_ = kRowByRow;
  size_t since_trial_ = 0;
  std::vector<uint8_t> band_, prior_, out_;
  bool first_ = true;
};

class HeldRows : public ImageData {
 public:
  explicit HeldRows(const std::vector<uint8_t>& rows) : rows_(rows) {}
  bool Write(Sink& out) override {
    out.Write(rows_.data(), rows_.size());
    return true;
  }

 private:
  const std::vector<uint8_t>& rows_;
};

// `data`'s rows into `out`, through row filters when `step` is set (the
// filters tried are `choices`). False when the data could not be read.
bool WriteRows(ImageData& data, Sink& out, size_t row_bytes, size_t step,
               std::vector<int> choices, int level) {
  try {
    if (!step) return data.Write(out);
    RowFilterSink rows(out, row_bytes, step, std::move(choices), level);
    const bool ok = data.Write(rows);
    rows.EndRows();
    return ok;
  } catch (const PdfError&) {
    throw;  // the output itself failed
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

size_t RowFilterStep(const LoadedImage& image, int level) {
  if (level <= 0 || image.color_space == ColorSpace::Indexed ||
      image.bits_per_component < 8)
    return 0;
  return size_t(ComponentsOf(image)) * size_t(image.bits_per_component) / 8;
}

size_t RowBytes(const LoadedImage& image) {
  return (size_t(image.width) * size_t(ComponentsOf(image)) *
              size_t(image.bits_per_component) +
          7) /
         8;
}

std::string RowFilterParms(int colors, int bits, int columns) {
  return " /DecodeParms << /Predictor 15 /Colors " + std::to_string(colors) +
         " /BitsPerComponent " + std::to_string(bits) + " /Columns " +
         std::to_string(columns) + " >>";
}

std::string CheckImage(const LoadedImage& image) {
  if (image.width <= 0 || image.height <= 0) return "empty image";
  int bits = image.bits_per_component;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)
    return "bad bits per component";
  if (!image.data) return "no image data";
  if (image.filter != "" && image.filter != "DCTDecode" &&
      image.filter != "FlateDecode" && image.filter != "CCITTFaxDecode")
    return "unknown filter";
  if (!IsPlainToken(image.decode_parms) || !IsPlainToken(image.decode))
    return "bad dictionary entry";
  int components = Components(image.color_space);
  if (image.color_space == ColorSpace::Indexed) {
    if (image.palette_base == ColorSpace::Indexed || bits > 8)
      return "bad indexed image";
    size_t entry = size_t(Components(image.palette_base));
    size_t entries = image.palette.size() / entry;
    if (entries == 0 || entries > 256 || image.palette.size() % entry != 0)
      return "bad palette";
  }
  if (!image.color_key.empty()) {
    if (image.color_key.size() != size_t(components) * 2) return "bad mask";
    for (int v : image.color_key) {
      if (v < 0 || v >= (1 << bits)) return "bad mask";
    }
  }
  if (image.soft_mask_bits != 8 && image.soft_mask_bits != 16)
    return "bad soft mask";
  if (!image.soft_mask.empty() &&
      image.soft_mask.size() != size_t(image.width) * size_t(image.height) *
                                    size_t(image.soft_mask_bits / 8))
    return "bad soft mask";
  return "";
}

std::string SoftMaskDictionary(const LoadedImage& image) {
  return "/Type /XObject /Subtype /Image /Width " +
         std::to_string(image.width) + " /Height " +
         std::to_string(image.height) +
         " /ColorSpace /DeviceGray /BitsPerComponent " +
         std::to_string(image.soft_mask_bits);
}

std::string ImageDictionary(Writer& writer, int object,
                            const LoadedImage& image, int smask) {
  std::string dict = "/Type /XObject /Subtype /Image /Width " +
                     std::to_string(image.width) + " /Height " +
                     std::to_string(image.height) + " /ColorSpace ";
  if (image.color_space == ColorSpace::Indexed) {
    size_t entry = size_t(Components(image.palette_base));
    size_t hival = image.palette.size() / entry - 1;
    std::string palette(image.palette.begin(),
                        image.palette.begin() + long((hival + 1) * entry));
    dict += "[/Indexed " + SpaceOf(image, image.palette_base) + " " +
            std::to_string(hival) + " " + writer.String(palette, object) + "]";
  } else {
    dict += SpaceOf(image, image.color_space);
  }
  dict += " /BitsPerComponent " + std::to_string(image.bits_per_component);
  if (!image.filter.empty()) {
    dict += " /Filter /" + image.filter;
    if (!image.decode_parms.empty())
      dict += " /DecodeParms << " + image.decode_parms + " >>";
  }
  if (!image.decode.empty()) dict += " /Decode [" + image.decode + "]";
  if (!image.color_key.empty())
    dict += " /Mask [" + IntList(image.color_key) + "]";
  if (smask) dict += " /SMask " + Ref(smask);
  return dict;
}

int ComponentsOf(const LoadedImage& image) {
  return Components(image.color_space);
}

int ColorComponentsOf(const LoadedImage& image) {
  return Components(image.color_space == ColorSpace::Indexed
                        ? image.palette_base
                        : image.color_space);
}

const char* DeviceSpaceName(int components) {
  return DeviceName(components == 1   ? ColorSpace::Gray
                    : components == 4 ? ColorSpace::CMYK
                                      : ColorSpace::RGB);
}

bool WriteImage(Writer& writer, int object, LoadedImage& image, int level,
                bool allow_soft_mask) {
  int smask = 0;
  bool mask_ok = true;
  if (allow_soft_mask && (!image.soft_mask.empty() || image.soft_mask_data)) {
    smask = writer.Reserve();
    std::string dict = SoftMaskDictionary(image);
    const size_t sample_bytes = size_t(image.soft_mask_bits / 8);
    if (level > 0) dict += RowFilterParms(1, image.soft_mask_bits, image.width);
    const bool streamed = image.soft_mask.empty();
    Sink& out = writer.BeginStream(smask, dict, level, streamed && level > 0);
    HeldRows held(image.soft_mask);
    ImageData& mask = streamed ? *image.soft_mask_data : held;
    mask_ok =
        WriteRows(mask, out, size_t(image.width) * sample_bytes,
                  level > 0 ? sample_bytes : 0, {kRowByRow, kFilterUp}, level);
    writer.EndStream();
  }

  std::string dict = ImageDictionary(writer, object, image, smask);
  const bool raw = image.filter.empty();
  size_t step = raw ? RowFilterStep(image, level) : 0;
  std::vector<int> choices{kRowByRow, kFilterUp};
  if (step) {
    dict += RowFilterParms(ComponentsOf(image), image.bits_per_component,
                           image.width);
  } else if (raw && level > 0 && image.color_space == ColorSpace::Indexed &&
             image.bits_per_component == 8) {
    // Bands where Sub does not help take None, at a byte a row.
    step = 1;
    choices = {kFilterNone, kFilterSub};
    dict += RowFilterParms(1, 8, image.width);
  }
  // Rows that are not held in memory are a page too large to hold: its
  // deflate is what takes the time.
  Sink& out = writer.BeginStream(object, dict, raw ? level : -1,
                                 raw && level > 0 && !image.data->Bytes(),
                                 raw ? 0 : image.data->Length());
  const bool ok =
      WriteRows(*image.data, out, RowBytes(image), step, choices, level);
  writer.EndStream();
  return ok && mask_ok;
}

}  // namespace qb::pdf
