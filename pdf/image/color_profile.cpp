#include "pdf/image/color_profile.h"

#include <lcms2.h>

#include <cstring>
#include <memory>
#include <type_traits>

namespace qb::pdf {
namespace {

uint32_t Be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 |
         p[3];
}

struct ProfileCloser {
  void operator()(void* h) const { cmsCloseProfile(h); }
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
  void operator()(void* t) const { cmsDeleteTransform(t); }
};
using TransformPtr = std::unique_ptr<void, TransformDeleter>;

struct ContextDeleter {
  void operator()(cmsContext c) const { cmsDeleteContext(c); }
};
using ContextPtr =
    std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextDeleter>;

// A damaged profile is an ordinary input here, not a fault to print.
void Quiet(cmsContext, cmsUInt32Number, const char*) {}

}  // namespace

int ProfileComponents(const uint8_t* data, size_t size) {
  // The header is 128 bytes and the tag count follows it.
  if (!data || size < 132 || size > kMaxProfileBytes) return 0;
  // A profile cut short or padded is not the profile its header describes.
  if (Be32(data) != size || std::memcmp(data + 36, "acsp", 4) != 0) return 0;
  ContextPtr context(cmsCreateContext(nullptr, nullptr));
  if (!context) return 0;
  cmsSetLogErrorHandlerTHR(context.get(), Quiet);
  ProfilePtr profile(
      cmsOpenProfileFromMemTHR(context.get(), data, cmsUInt32Number(size)));
  if (!profile) return 0;
  switch (cmsGetDeviceClass(profile.get())) {
    case cmsSigInputClass:
    case cmsSigDisplayClass:
    case cmsSigOutputClass:
    case cmsSigColorSpaceClass:
      break;
    default:
      return 0;
  }
  int components = 0;
  cmsUInt32Number format = 0;
  switch (cmsGetColorSpace(profile.get())) {
    case cmsSigGrayData:
      components = 1;
      format = TYPE_GRAY_8;
      break;
    case cmsSigRgbData:
      components = 3;
      format = TYPE_RGB_8;
      break;
    case cmsSigCmykData:
      components = 4;
      format = TYPE_CMYK_8;
      break;
    default:
      return 0;
  }
  // Readers build this transform to show the image; a profile whose tags
  // cannot make one is damaged however sound its header looks.
  ProfilePtr lab(cmsCreateLab4ProfileTHR(context.get(), nullptr));
  if (!lab) return 0;
  TransformPtr transform(cmsCreateTransformTHR(
      context.get(), profile.get(), format, lab.get(), TYPE_Lab_DBL,
      INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
  return transform ? components : 0;
}

bool IsEarlyProfile(const std::vector<uint8_t>& profile) {
  if (profile.size() < 128) return false;
  return profile[8] < 2 || (profile[8] == 2 && profile[9] <= 0x40);
}

std::vector<uint8_t> SrgbProfile() {
  ProfilePtr srgb(cmsCreate_sRGBProfile());
  if (!srgb) return {};
  cmsSetProfileVersion(srgb.get(), 2.1);
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(srgb.get(), nullptr, &size) || size == 0) return {};
  std::vector<uint8_t> bytes(size);
  if (!cmsSaveProfileToMem(srgb.get(), bytes.data(), &size)) return {};
  bytes.resize(size);
  return bytes;
}

}  // namespace qb::pdf
