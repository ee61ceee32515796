// Where an image lands on the page: the orientation its file states (the
// TIFF and EXIF values 1 to 8) and a turn in quarters, as one matrix.
#pragma once

namespace qb::pdf {

// The stored rows are shown as they are.
constexpr int kUpright = 1;

// The value when it is one of the eight orientations, kUpright otherwise:
// phones and scanners write 0, and a value we cannot place is no reason to
// refuse the image.
int StatedOrientation(long value);

struct Placement {
  // a b c d e f of the `cm` that maps the image's unit square, lower-left
  // corner of the placed image on the origin.
  double m[6];
  double width;  // size of the placed image in points
  double height;
};

// `width` and `height`: the stored image's natural size in points.
// `quarter_turns`: counter-clockwise, applied to the image as it is shown.
Placement PlaceOriented(double width, double height, int orientation,
                        int quarter_turns);

}  // namespace qb::pdf
