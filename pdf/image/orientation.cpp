#include "pdf/image/orientation.h"

namespace qb::pdf {

namespace {

struct Affine {
  double a, b, c, d, e, f;  // (x, y) -> (a x + c y + e, b x + d y + f)
};

// outer after inner
Affine Then(const Affine& inner, const Affine& outer) {
  return {outer.a * inner.a + outer.c * inner.b,
          outer.b * inner.a + outer.d * inner.b,
          outer.a * inner.c + outer.c * inner.d,
          outer.b * inner.c + outer.d * inner.d,
          outer.a * inner.e + outer.c * inner.f + outer.e,
          outer.b * inner.e + outer.d * inner.f + outer.f};
}

}  // namespace

int StatedOrientation(long value) {
  return value >= 1 && value <= 8 ? int(value) : kUpright;
}

Placement PlaceOriented(double w, double h, int orientation,
                        int quarter_turns) {
  orientation = StatedOrientation(orientation);
  // The unit square as the viewer shows the file: for 5 to 8 the stored
  // rows become columns, so the shown size is h x w.
  Affine shown;
  switch (orientation) {
    case 2:  // mirrored left to right
      shown = {-w, 0, 0, h, w, 0};
      break;
    case 3:  // turned half way
      shown = {-w, 0, 0, -h, w, h};
      break;
    case 4:  // mirrored top to bottom
      shown = {w, 0, 0, -h, 0, h};
      break;
    case 5:  // mirrored across the top-left to bottom-right diagonal
      shown = {0, -w, -h, 0, h, w};
      break;
    case 6:  // turned a quarter clockwise
      shown = {0, -w, h, 0, 0, w};
      break;
    case 7:  // mirrored across the other diagonal
      shown = {0, w, h, 0, 0, 0};
      break;
    case 8:  // turned a quarter counter-clockwise
      shown = {0, w, -h, 0, h, 0};
      break;
    default:
      shown = {w, 0, 0, h, 0, 0};
      break;
  }
  const double sw = orientation >= 5 ? h : w, sh = orientation >= 5 ? w : h;
  const int quarters = ((quarter_turns % 4) + 4) % 4;
  Affine turn{1, 0, 0, 1, 0, 0};
  switch (quarters) {
    case 1:
      turn = {0, 1, -1, 0, sh, 0};
      break;
    case 2:
      turn = {-1, 0, 0, -1, sw, sh};
      break;
    case 3:
      turn = {0, -1, 1, 0, 0, sw};
      break;
    default:
      break;
  }
  const Affine all = Then(shown, turn);
  Placement p{{all.a, all.b, all.c, all.d, all.e, all.f}, sw, sh};
  for (double& v : p.m) v = v == 0 ? 0.0 : v;  // no "-0" in the content
  if (quarters % 2) p.width = sh, p.height = sw;
  return p;
}

}  // namespace qb::pdf
