// The look every window shares: palette, UI font, hover tracking, skinned
// push buttons and the three states of menu buttons and items.
#pragma once

#include <windows.h>

#include <string>

#include "ui/gdi_win.h"

namespace qb::ui {

constexpr COLORREF ColorMainBack = 0x00F0FBFF;
constexpr COLORREF ColorPanel = 0x00D8E9EC;
constexpr COLORREF ColorFace = 0x00F5F7F8;
constexpr COLORREF ColorHot = 0x00EED2C1;
constexpr COLORREF ColorHotBorder = 0x00C56A31;
constexpr COLORREF ColorFrame = 0x00D2DADE;
constexpr COLORREF ColorPanelFrame = 0x00C8D0D4;
constexpr COLORREF ColorStatusText = 0x0087413A;
constexpr COLORREF ColorProgressDone = 0x00D2BDB6;

// Sent once to a control right after its subclass is installed.
constexpr UINT WM_INITLOOK = WM_USER + 100;

// Chosen by the start-up check; an empty face and -10 before it.
void SetUiFont(const std::string& face, int height);
const std::string& UiFontFace();
int UiFontHeight();
LOGFONTA UiLogFont();
Font CreateUiFont();

// Asks for WM_MOUSEHOVER after 3 ms of rest and WM_MOUSELEAVE.
void TrackHover(HWND control);

// The four edges of a skinned frame.
struct FramePens {
  HPEN left, right, top, bottom;
};
// Created by the first window with skinned buttons; released when the last
// of those windows goes.
void AcquireSkinObjects();
void ReleaseSkinObjects(HWND closing_window);
bool SkinObjectsExist();
FramePens HotFramePens();
FramePens MarkFramePens();

void FillSkinGradient(HDC dc, const RECT& rect, bool strong);
void DrawSkinFrame(HDC dc, const RECT& rect, const FramePens& pens);
void DrawSkinButton(const DRAWITEMSTRUCT& dis);

// WM_DRAWITEM of a window with skinned buttons: draws the item when it is
// one; false otherwise.
bool DrawSkinnedItem(LPARAM draw_item);
// WM_CTLCOLORBTN of a window whose buttons sit on the face colour: fills the
// button and sets black text on the face; returns the brush to give back.
LRESULT FaceButtonColors(WPARAM dc, LPARAM button, HBRUSH face);

// Subclasses the skinned buttons a window has; missing ones are skipped.
void InstallSkins(HWND window);
bool IsSkinnedButton(HWND button);
bool SkinMark(int control_id);
// What a skinned button does when it is activated; set by its window's owner.
using SkinAction = void (*)(HWND button);
void SetSkinAction(int control_id, SkinAction action);

// Windows drawn in the panel look: panels, settings pages.
struct PanelBrushes {
  Brush panel, face;
  void Create();
};
// The region cuts the window's outer 2 pixels; set when its size is known,
// never from painting.
void SetPanelRegion(HWND panel);
// The frame over the whole window, in the panel's colour.
void DrawPanelFrame(HWND panel);
// Colours of the dialog, its edits and statics; false for other messages.
bool PanelColors(UINT msg, WPARAM wp, const PanelBrushes& brushes,
                 LRESULT* result);

// Fills the rectangle with `face` and draws its edge with `border`.
void FillFramed(HDC dc, const RECT& rect, HBRUSH face, HPEN border);
// The same with black text centred on one line; `back` is the face's colour.
void DrawFramedText(HDC dc, const RECT& rect, HBRUSH face, HPEN border,
                    COLORREF back, const char* text);

// Drawing objects of one menu-bar button or menu item.
class MenuItemLook {
 public:
  // normal_border: ColorFrame for menu-bar buttons, ColorFace for items.
  void Create(COLORREF normal_border);
  void Destroy();
  void DrawNormal(HWND control, const char* text) const;
  void DrawHot(HWND control, const char* text) const;
  void DrawPressed(HWND control, const char* text) const;

 private:
  void DrawFilled(HWND control, const char* text, HBRUSH face, HPEN border,
                  COLORREF back) const;
  Font font_;
  Brush normal_brush_, hot_brush_;
  Pen normal_pen_, hot_pen_;
};

}  // namespace qb::ui
