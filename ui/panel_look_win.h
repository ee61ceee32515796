// What the two working panels treat alike: their region and frame, their
// skinned buttons, their controls' colours, a caption that cannot drag, and
// Alt+F4 ending the program.
#pragma once

#include <windows.h>

#include "ui/look_win.h"

namespace qb::ui {

// Handles a message both panels treat alike; false when the panel's own
// procedure is to see it (also after the common part of its creation and
// destruction).
bool HandlePanelMessage(HWND panel, UINT msg, WPARAM wp, LPARAM lp,
                        PanelBrushes& brushes, LRESULT* result);

}  // namespace qb::ui
