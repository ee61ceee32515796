/*
 * Builds ICC profiles with Little CMS and splices them into encoded JPEG and PNG bytes. Saved
 * serialises a profile handle to memory and closes it. MakeProfile picks a built-in or hand-made
 * profile for each kind; the CMYK one is built from two sampled lookup tables whose callbacks
 * share a Conversions object holding sRGB and Lab transforms. WithJpegProfile splits a profile
 * into APP2 segments placed after the SOI marker, in any part order. WithPngProfile inserts a
 * zlib-compressed iCCP chunk after IHDR.
 */
#include "profile_fixtures.h"

#include <lcms2.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace qb::test {
namespace {

std::vector<uint8_t> Saved(cmsHPROFILE h) {
  std::vector<uint8_t> bytes;
  cmsUInt32Number size = 0;
  // The first call with a null buffer only asks for the size; if the second write fails, the
  // result is empty.
  if (h && cmsSaveProfileToMem(h, nullptr, &size) && size > 0) {
    bytes.resize(size);
    if (!cmsSaveProfileToMem(h, bytes.data(), &size)) bytes.clear();
  }
  // Closes the handle in every case, so callers hand over ownership.
  if (h) cmsCloseProfile(h);
  return bytes;
}

// Naive CMYK, through sRGB, to Lab and back: enough for a profile readers
// take as a printer's.
struct Conversions {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM to_lab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab,
                                            TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0);
  cmsHTRANSFORM to_rgb = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb,
                                            TYPE_RGB_DBL, INTENT_PERCEPTUAL, 0);
  ~Conversions() {
    cmsDeleteTransform(to_lab);
    cmsDeleteTransform(to_rgb);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
  }
};

cmsInt32Number CmykToLab(const cmsUInt16Number in[], cmsUInt16Number out[],
                         void* cargo) {
  auto* c = static_cast<Conversions*>(cargo);
  // C, M and Y invert into RGB and K scales all three, so (0,0,0,65535) gives black and all zeros
  // gives white.
  const double k = in[3] / 65535.0;
  double rgb[3];
  for (int i = 0; i < 3; ++i) rgb[i] = (1 - in[i] / 65535.0) * (1 - k);
  cmsCIELab lab;
  cmsDoTransform(c->to_lab, rgb, &lab, 1);
  cmsFloat2LabEncoded(out, &lab);
  return 1;
}

cmsInt32Number LabToCmyk(const cmsUInt16Number in[], cmsUInt16Number out[],
                         void* cargo) {
  auto* c = static_cast<Conversions*>(cargo);
  cmsCIELab lab;
  cmsLabEncoded2Float(&lab, in);
  double rgb[3];
  cmsDoTransform(c->to_rgb, &lab, rgb, 1);
  // Black is 1 minus the brightest channel, clamped to [0,1]. For example, RGB (0.8, 0.4, 0.2)
  // gives k = 0.2, then C = 0, M = 0.4/0.8 = 0.5 and Y = 0.6/0.8 = 0.75.
  const double top = std::max({rgb[0], rgb[1], rgb[2], 0.0});
  const double k = 1 - std::min(top, 1.0);
  for (int i = 0; i < 3; ++i) {
    const double v =
        k < 1 ? (1 - k - std::clamp(rgb[i], 0.0, 1.0)) / (1 - k) : 0;
    out[i] = cmsUInt16Number(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
  }
  out[3] = cmsUInt16Number(std::lround(k * 65535));
  return 1;
}

cmsHPROFILE CmykProfile() {
  // conv must live until both tables are sampled, since the callbacks reach its transforms through
  // the cargo pointer.
  Conversions conv;
  cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(h, 2.1);
  cmsSetDeviceClass(h, cmsSigOutputClass);
  cmsSetColorSpace(h, cmsSigCmykData);
  cmsSetPCS(h, cmsSigLabData);
  cmsPipeline* a2b = cmsPipelineAlloc(nullptr, 4, 3);
  // Forward table: 5 grid points per CMYK input give 625 Lab samples.
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 5, 4, 3, nullptr);
  cmsStageSampleCLut16bit(clut, CmykToLab, &conv, 0);
  cmsPipelineInsertStage(a2b, cmsAT_BEGIN, clut);
  cmsPipeline* b2a = cmsPipelineAlloc(nullptr, 3, 4);
  // Reverse table: 9 points per Lab axis give 729 CMYK samples.
  cmsStage* back = cmsStageAllocCLut16bit(nullptr, 9, 3, 4, nullptr);
  cmsStageSampleCLut16bit(back, LabToCmyk, &conv, 0);
  cmsPipelineInsertStage(b2a, cmsAT_BEGIN, back);
  cmsWriteTag(h, cmsSigAToB0Tag, a2b);
  cmsWriteTag(h, cmsSigBToA0Tag, b2a);
  // cmsWriteTag stores its own copy, so the pipelines and the text can be freed here.
  cmsPipelineFree(a2b);
  cmsPipelineFree(b2a);
  cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsMLU* text = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(text, "en", "US", "Test CMYK");
  cmsWriteTag(h, cmsSigProfileDescriptionTag, text);
  cmsWriteTag(h, cmsSigCopyrightTag, text);
  cmsMLUfree(text);
  return h;
}

void PutBe32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char(v >> shift);
}

}  // namespace

std::vector<uint8_t> MakeProfile(ProfileKind kind) {
  switch (kind) {
    case ProfileKind::kSrgb:
      return Saved(cmsCreate_sRGBProfile());
    case ProfileKind::kWideRgb: {
      cmsCIExyY white;
      cmsWhitePointFromTemp(&white, 5003);
      const cmsCIExyYTRIPLE prophoto = {
          {0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}};
      // One curve serves all three channels, and it is freed once the profile is built.
      cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
      cmsToneCurve* curves[3] = {gamma, gamma, gamma};
      cmsHPROFILE h = cmsCreateRGBProfile(&white, &prophoto, curves);
      cmsFreeToneCurve(gamma);
      return Saved(h);
    }
    case ProfileKind::kGray: {
      cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
      cmsHPROFILE h = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
      cmsFreeToneCurve(gamma);
      return Saved(h);
    }
    case ProfileKind::kCmyk:
      return Saved(CmykProfile());
    case ProfileKind::kDeviceLink: {
      cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.0);
      cmsToneCurve* curves[3] = {gamma, gamma, gamma};
      cmsHPROFILE h = cmsCreateLinearizationDeviceLink(cmsSigRgbData, curves);
      cmsFreeToneCurve(gamma);
      return Saved(h);
    }
    case ProfileKind::kLab:
      return Saved(cmsCreateLab4Profile(nullptr));
  }
  // Reached only for a value outside the listed kinds; it returns an empty profile.
  return {};
}

std::string WithJpegProfile(const std::string& jpeg,
                            const std::vector<uint8_t>& profile, size_t chunk,
                            const std::vector<int>& order) {
  // Parts are counted rounding up: a 150-byte profile with chunk 64 gives 3 parts of 64, 64 and 22
  // bytes.
  const size_t count = (profile.size() + chunk - 1) / chunk;
  std::vector<int> parts = order;
  if (parts.empty())
    for (size_t i = 1; i <= count; ++i) parts.push_back(int(i));
  std::string segments;
  for (int part : parts) {
    // Part numbers are 1-based.
    const size_t at = size_t(part - 1) * chunk;
    const size_t size = std::min(chunk, profile.size() - at);
    // The segment length counts its own 2 bytes, the 12-byte signature and the two part bytes,
    // plus the data.
    const size_t length = 2 + 14 + size;
    segments += "\xFF\xE2";
    segments += char(length >> 8);
    segments += char(length & 0xFF);
    segments += std::string("ICC_PROFILE\0", 12);
    // The sequence number and the part count are single bytes, so more than 255 parts would wrap.
    segments += char(part);
    segments += char(count);
    segments.append(reinterpret_cast<const char*>(profile.data()) + at, size);
  }
  // Inserted right after the 2-byte SOI marker, ahead of every other segment.
  return jpeg.substr(0, 2) + segments + jpeg.substr(2);
}

std::string WithPngProfile(const std::string& png,
                           const std::vector<uint8_t>& profile) {
  uLongf packed_size = compressBound(uLong(profile.size()));
  std::string packed(packed_size, '\0');
  compress(reinterpret_cast<Bytef*>(&packed[0]), &packed_size, profile.data(),
           uLong(profile.size()));
  packed.resize(packed_size);
  std::string body = "iCCP";
  body += std::string("test\0\0", 6);  // name, compression method 0
  body += packed;
  std::string chunk;
  // The length leaves out the 4-byte type, while the CRC covers both type and data.
  PutBe32(chunk, uint32_t(body.size() - 4));
  chunk += body;
  PutBe32(chunk, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                uInt(body.size()))));
  // Signature (8) and IHDR (25).
  return png.substr(0, 33) + chunk + png.substr(33);
}

}  // namespace qb::test
