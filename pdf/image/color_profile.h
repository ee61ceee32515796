// The ICC profiles images carry, checked with Little CMS before an image is
// shown through one, and the sRGB profile archival documents state as their
// output intent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qb::pdf {

// Larger profiles are not read: JPEG's own limit (255 segments) is near it,
// and no real device needs more.
constexpr size_t kMaxProfileBytes = size_t(16) << 20;

// The colour components of a whole, readable ICC profile that an image may
// be shown through: a grey (1), RGB (3) or CMYK (4) profile of the input,
// display, output or colour space class. 0 for anything else (a damaged or
// truncated profile, a device link, Lab, an absurd size).
int ProfileComponents(const uint8_t* data, size_t size);
inline int ProfileComponents(const std::vector<uint8_t>& profile) {
  return ProfileComponents(profile.data(), profile.size());
}
// True for a profile of ICC version 2.4 or older, the versions PDF 1.4 and
// so PDF/A-1 know.
bool IsEarlyProfile(const std::vector<uint8_t>& profile);

// An sRGB profile (ICC version 2, which every PDF/A level takes).
std::vector<uint8_t> SrgbProfile();

}  // namespace qb::pdf
