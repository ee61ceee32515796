// The standard paper sizes: the one table the Paper page lists, the console
// names and the page geometry measures. Row 0 takes the image's own size.
#pragma once

namespace qb {

struct PaperEntry {
  const char* label;         // as the Paper page's size list shows it
  const char* console_name;  // --paper's word
  int width;                 // points
  int height;
};

inline constexpr PaperEntry kPaperTable[] = {
    {"= ImageSize", "image", 595, 842},
    {"A0", "a0", 2380, 3368},
    {"A1", "a1", 1684, 2380},
    {"A2", "a2", 1190, 1684},
    {"A3", "a3", 842, 1190},
    {"A4", "a4", 595, 842},
    {"A5", "a5", 421, 595},
    {"A6", "a6", 297, 421},
    {"B5", "b5", 501, 709},
    {"Letter (8.5\"x11.0\")", "letter", 612, 792},
    {"Ledger (17.0\"x11.0\")", "ledger", 1224, 792},
    {"Legal (8.5\"x14.0\")", "legal", 612, 1008},
    {"11\"x17\"", "11x17", 792, 1224},
    {"Folio (8.5\"x13.0\")", "folio", 611, 934},
    {"Executive (7.24\"x10.49\")", "executive", 521, 755},
    {"Envelope 9# (8.85\"x3.87\")", "envelope9", 637, 278},
    {"Envelope 10# (9.49\"x4.12\")", "envelope10", 683, 296},
};
inline constexpr int kPaperCount =
    static_cast<int>(sizeof kPaperTable / sizeof kPaperTable[0]);

}  // namespace qb
