// ICC profiles made with Little CMS for the colour tests, and the ways the
// image formats carry them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb::test {

enum class ProfileKind {
  kSrgb,
  kWideRgb,     // a wide-gamut RGB (ProPhoto primaries)
  kGray,        // grey with gamma 2.2
  kCmyk,        // an output profile for CMYK
  kDeviceLink,  // RGB to RGB, a class no image can be shown through
  kLab,         // a Lab colour space profile
};
std::vector<uint8_t> MakeProfile(ProfileKind kind);

// `jpeg` with the profile in APP2 segments of at most `chunk` bytes right
// after its start marker, in the given order of parts (1-based; empty: in
// order).
std::string WithJpegProfile(const std::string& jpeg,
                            const std::vector<uint8_t>& profile,
                            size_t chunk = 65519,
                            const std::vector<int>& order = {});
// `png` with an iCCP chunk after IHDR.
std::string WithPngProfile(const std::string& png,
                           const std::vector<uint8_t>& profile);

}  // namespace qb::test
