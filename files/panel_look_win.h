// What the two working panels treat alike: their region and frame, their
// skinned buttons, their controls' colours, a caption that cannot drag, and
// Alt+F4 ending the program.
#pragma once

#include <windows.h>

#include "shell/gdi_win.h"

namespace qb::files {

struct PanelBrushes {
  shell::Brush panel, face;
  void Create();
};

// The region cuts the panel's outer 2 pixels; set when its size is known,
// never from painting.
void SetPanelRegion(HWND panel);
// The frame over the whole window, in the panel's colour.
void DrawPanelFrame(HWND panel);

// Handles a message both panels treat alike; false when the panel's own
// procedure is to see it (also after the common part of its creation and
// destruction).
bool HandlePanelMessage(HWND panel, UINT msg, WPARAM wp, LPARAM lp,
                        PanelBrushes& brushes, LRESULT* result);

}  // namespace qb::files
