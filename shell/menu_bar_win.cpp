// Menu-bar buttons, their popups, the popups' icon strips and items, and the
// commands the items carry out.
#include "shell/menu_bar_win.h"

#include <array>
#include <map>
#include <string>

#include "resources/resource.h"
#include "shell/help_win.h"
#include "ui/frame_win.h"
#include "ui/gdi_win.h"
#include "ui/look_win.h"

namespace qb::shell {

using ui::Brush;
using ui::ColorFace;
using ui::ColorFrame;
using ui::ColorHot;
using ui::ControlText;
using ui::CreateUiFont;
using ui::DrawFramedText;
using ui::FaceButtonColors;
using ui::Font;
using ui::ForgetWindow;
using ui::HideMenuPopups;
using ui::InstallSubclass;
using ui::MenuItemLook;
using ui::OpenPdfSettingsSheet;
using ui::OpenProjectOptions;
using ui::PaintDc;
using ui::Pen;
using ui::PreviousProc;
using ui::Selected;
using ui::SolidBrush;
using ui::SolidPen;
using ui::TrackHover;
using ui::WindowDc;
using ui::WindowHandles;
using ui::Windows;
using ui::WM_INITLOOK;

namespace {

enum class Command {
  exit,
  project_options,
  pdf_settings,
  contents,
  home_page,
  about
};

struct MenuItemLayout {
  const char* window_text;
  const char* drawn_text;
  int top;
  const char* icon;  // null: no icon
  POINT strip_at;    // icon place in the strip
  POINT hot_at;      // icon place while the item is hot
  int rows_from, rows_to;
  const char* strip_failure;
  const char* hot_failure;
  Command command;
};

struct PopupLayout {
  int button_id;
  const char* class_name;
  int width, height;
  HWND WindowHandles::*slot;
  POINT strip_at;
  int strip_height_less;
  int separator_y;  // -1: none
  std::array<MenuItemLayout, 3> items;
  int item_count;
};

const PopupLayout kPopups[] = {
    {IDC_MENU_FILE,
     "MenuFile",
     150,
     22,
     &WindowHandles::popup_file,
     {2, 1},
     2,
     -1,
     {{{"Exit",
        "Exit                            ",
        1,
        "IconQuit",
        {4, 3},
        {3, 2},
        0,
        20,
        "hIconQuit Failed",
        "hIconQuit Failed",
        Command::exit}}},
     1},
    {IDC_MENU_PROJECT,
     "MenuProject",
     150,
     46,
     &WindowHandles::popup_project,
     {2, 2},
     4,
     23,
     {{{"Txt to PDF...",
        "Options...                   ",
        2,
        "IconProjectBuild",
        {4, 3},
        {3, 2},
        0,
        20,
        "hIconProjectBuild  Failed",
        "hIconProjectLoad  Failed",
        Command::project_options},
       {"PDF Settings...",
        "PDF Settings...          ",
        24,
        "IconProjectSetting",
        {5, 25},
        {4, 24},
        22,
        42,
        "hIconProjectSetting  Failed",
        "hIconProjectSave  Failed",
        Command::pdf_settings}}},
     2},
    {IDC_MENU_HELP,
     "MenuHelp",
     150,
     68,
     &WindowHandles::popup_help,
     {2, 2},
     4,
     45,
     {{{"Contents",
        "Contents                     ",
        2,
        "IconContents",
        {5, 2},
        {4, 1},
        0,
        20,
        "hIconContents  Failed",
        "hIconContents Failed",
        Command::contents},
       {"Home Page",
        "Home Page               ",
        24,
        "IconHomePage",
        {5, 24},
        {4, 23},
        22,
        42,
        "hIconHomePage  Failed",
        "hIconHomePage  Failed",
        Command::home_page},
       {"About",
        "About...                     ",
        46,
        nullptr,
        {0, 0},
        {0, 0},
        0,
        0,
        nullptr,
        nullptr,
        Command::about}}},
     3},
};

const PopupLayout* LayoutOfButton(int id) {
  for (const PopupLayout& p : kPopups)
    if (p.button_id == id) return &p;
  return nullptr;
}
const PopupLayout* LayoutOfClass(HWND popup) {
  char name[32] = {};
  GetClassNameA(popup, name, sizeof(name));
  for (const PopupLayout& p : kPopups)
    if (lstrcmpA(name, p.class_name) == 0) return &p;
  return nullptr;
}
HWND& Slot(const PopupLayout& p) { return Windows().*p.slot; }

// Owned per control, created on WM_INITLOOK and gone on WM_DESTROY.
struct ControlLook {
  MenuItemLook look;
  HICON icon = nullptr;
  const MenuItemLayout* item = nullptr;  // menu items only
};
std::map<HWND, ControlLook>& Looks() {
  static std::map<HWND, ControlLook> looks;
  return looks;
}
ControlLook* FindLook(HWND control) {
  auto it = Looks().find(control);
  return it == Looks().end() ? nullptr : &it->second;
}
void ForgetLook(HWND control) {
  auto it = Looks().find(control);
  if (it == Looks().end()) return;
  if (it->second.icon) DestroyIcon(it->second.icon);
  Looks().erase(it);
}

struct PopupObjects {
  Pen frame_pen, face_pen;
  Brush face_brush;
  Font font;
  HWND strip = nullptr;
  std::array<HICON, 3> strip_icons{};
};
PopupObjects& ObjectsOf(const PopupLayout& p) {
  static std::array<PopupObjects, 3> objects;
  return objects[&p - kPopups];
}

HICON LoadSmallIcon(const char* name) {
  return static_cast<HICON>(
      LoadImageA(Windows().instance, name, IMAGE_ICON, 16, 16, 0));
}

void DrawIconOrSay(HDC dc, POINT at, HICON icon, HBRUSH back,
                   const char* failure) {
  if (!DrawIconEx(dc, at.x, at.y, icon, 16, 16, 0, back, DI_NORMAL))
    MessageBoxA(nullptr, failure, "Error", MB_ICONERROR);
}

POINT Anchor(HWND button) {
  RECT r;
  GetClientRect(button, &r);
  POINT p{r.left, r.bottom};
  ClientToScreen(button, &p);
  return p;
}

// Shows a popup over everything with the main window staying active. The
// main window is activated first: activating it afterwards would raise it,
// and without a window manager it would then cover its own popup.
void ShowPopup(HWND popup, const POINT* at, int width, int height) {
  SetActiveWindow(Windows().main);
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  UINT flags = SWP_SHOWWINDOW | SWP_NOACTIVATE;
  if (!at) flags |= SWP_NOMOVE | SWP_NOSIZE;
  SetWindowPos(popup, HWND_TOPMOST, at ? at->x : 0, at ? at->y : 0, width,
               height, flags);
}

// A press on a menu-bar button opens or closes its popup.
void TogglePopup(HWND button, const PopupLayout& layout) {
  POINT at = Anchor(button);
  HWND& popup = Slot(layout);
  if (!popup) {
    popup = CreateWindowExA(
        0, layout.class_name, nullptr, WS_POPUP, at.x, at.y, layout.width,
        layout.height, GetParent(button), nullptr,
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(button, GWLP_HINSTANCE)),
        nullptr);
    if (!popup) return;
  }
  if (IsWindowVisible(popup)) {
    ShowWindow(popup, SW_HIDE);
  } else {
    ShowPopup(popup, &at, layout.width, layout.height);
  }
}

void HideOthers(const PopupLayout& own) {
  for (const PopupLayout& p : kPopups) {
    HWND h = Slot(p);
    if (&p != &own && h && IsWindowVisible(h)) ShowWindow(h, SW_HIDE);
  }
}

bool AnotherPopupVisible(const PopupLayout& own) {
  for (const PopupLayout& p : kPopups) {
    HWND h = Slot(p);
    if (&p != &own && h && IsWindowVisible(h)) return true;
  }
  return false;
}

LRESULT CALLBACK MenuBarButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC previous = PreviousProc(hwnd);
  const PopupLayout* layout = LayoutOfButton(GetDlgCtrlID(hwnd));
  ControlLook* found = FindLook(hwnd);
  if (!layout || !found) return CallWindowProcA(previous, hwnd, msg, wp, lp);
  ControlLook& look = *found;
  // Read only when drawing: reading the text sends this procedure a message.
  auto text = [hwnd] { return ControlText(hwnd); };
  switch (msg) {
    case WM_INITLOOK:
      look.look.Create(ColorFrame);
      return 0;
    case WM_MOUSEMOVE:
      TrackHover(hwnd);
      return 0;
    case WM_MOUSEHOVER: {
      look.look.DrawHot(hwnd, text().c_str());
      if (!AnotherPopupVisible(*layout)) return 0;
      HideOthers(*layout);
      if (HWND own = Slot(*layout)) {
        ShowPopup(own, nullptr, 0, 0);
      } else {
        SendMessageA(hwnd, WM_LBUTTONDOWN, 0, 0);
      }
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      look.look.DrawPressed(hwnd, text().c_str());
      TogglePopup(hwnd, *layout);
      HideOthers(*layout);
      return 0;
    case WM_LBUTTONUP:
      look.look.DrawPressed(hwnd, text().c_str());
      return 0;
    case WM_MOUSELEAVE:
      look.look.DrawNormal(hwnd, text().c_str());
      return 0;
    case WM_MOVE:
      if (HWND own = Slot(*layout)) {
        POINT at = Anchor(hwnd);
        MoveWindow(own, at.x, at.y, layout->width, layout->height, TRUE);
      }
      return 0;
    case WM_DESTROY:
      ForgetLook(hwnd);
      break;
  }
  return CallWindowProcA(previous, hwnd, msg, wp, lp);
}

void RunCommand(Command c, HWND item) {
  switch (c) {
    case Command::exit:
      SendMessageA(Windows().main, WM_CLOSE, 0, 0);
      break;
    case Command::project_options:
      OpenProjectOptions();
      break;
    case Command::pdf_settings:
      OpenPdfSettingsSheet();
      break;
    case Command::contents:
      OpenHelpFile(item);
      break;
    case Command::home_page:
      OpenHomePage(item);
      break;
    case Command::about:
      ShowAbout();
      break;
  }
}

void HidePopupsFor(Command c) {
  const WindowHandles& w = Windows();
  switch (c) {
    case Command::exit:
      if (w.popup_file) ShowWindow(w.popup_file, SW_HIDE);
      break;
    case Command::project_options:
      HideMenuPopups();
      break;
    case Command::pdf_settings:
      if (w.popup_project) ShowWindow(w.popup_project, SW_HIDE);
      break;
    default:
      if (w.popup_help) ShowWindow(w.popup_help, SW_HIDE);
      break;
  }
}

const PopupLayout* PopupOfItem(HWND item) {
  return LayoutOfClass(GetParent(item));
}

LRESULT CALLBACK MenuItemProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC previous = PreviousProc(hwnd);
  ControlLook* found = FindLook(hwnd);
  if (!found || !found->item)
    return CallWindowProcA(previous, hwnd, msg, wp, lp);
  ControlLook& look = *found;
  const MenuItemLayout* item = look.item;
  switch (msg) {
    case WM_INITLOOK:
      look.look.Create(ColorFace);
      if (item->icon) look.icon = LoadSmallIcon(item->icon);
      return 0;
    case WM_MOUSEMOVE:
      TrackHover(hwnd);
      return 0;
    case WM_MOUSEHOVER: {
      look.look.DrawHot(hwnd, item->drawn_text);
      const PopupLayout* popup = PopupOfItem(hwnd);
      if (item->icon && popup) {
        HWND strip = ObjectsOf(*popup).strip;
        WindowDc dc(strip);
        Brush hot = SolidBrush(ColorHot);
        DrawIconOrSay(dc.get(), item->hot_at, look.icon, hot.get(),
                      item->hot_failure);
      }
      return 0;
    }
    case WM_MOUSELEAVE: {
      look.look.DrawNormal(hwnd, item->drawn_text);
      const PopupLayout* popup = PopupOfItem(hwnd);
      if (item->icon && popup) {
        HWND strip = ObjectsOf(*popup).strip;
        RECT r;
        GetClientRect(strip, &r);
        RECT cell{0, item->rows_from, r.right, item->rows_to + 1};
        InvalidateRect(strip, &cell, FALSE);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      SetActiveWindow(Windows().main);
      look.look.DrawPressed(hwnd, item->drawn_text);
      return 0;
    case WM_LBUTTONUP:
      HidePopupsFor(item->command);
      look.look.DrawPressed(hwnd, item->drawn_text);
      RunCommand(item->command, hwnd);
      return 0;
    case WM_DESTROY:
      ForgetLook(hwnd);
      break;
  }
  return CallWindowProcA(previous, hwnd, msg, wp, lp);
}

LRESULT CALLBACK IconStripProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC previous = PreviousProc(hwnd);
  const PopupLayout* layout = LayoutOfClass(GetParent(hwnd));
  if (!layout) return CallWindowProcA(previous, hwnd, msg, wp, lp);
  PopupObjects& o = ObjectsOf(*layout);
  switch (msg) {
    case WM_INITLOOK:
      for (int i = 0; i < layout->item_count; ++i)
        if (layout->items[i].icon)
          o.strip_icons[i] = LoadSmallIcon(layout->items[i].icon);
      return 0;
    case WM_PAINT: {
      PaintDc dc(hwnd);
      Brush frame = SolidBrush(ColorFrame);
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(dc.get(), &r, frame.get());
      for (int i = 0; i < layout->item_count; ++i)
        if (layout->items[i].icon)
          DrawIconOrSay(dc.get(), layout->items[i].strip_at, o.strip_icons[i],
                        frame.get(), layout->items[i].strip_failure);
      return 0;
    }
    case WM_LBUTTONDOWN:
      MessageBeep(1);
      return 0;
  }
  return CallWindowProcA(previous, hwnd, msg, wp, lp);
}

void CreatePopupContents(HWND popup, const PopupLayout& layout) {
  PopupObjects& o = ObjectsOf(layout);
  o.frame_pen = SolidPen(ColorFrame);
  o.face_pen = SolidPen(ColorFace);
  o.face_brush = SolidBrush(ColorFace);
  o.font = CreateUiFont();
  HINSTANCE instance =
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(popup, GWLP_HINSTANCE));
  RECT client;
  GetClientRect(popup, &client);
  o.strip = CreateWindowExA(0, "STATIC", nullptr, WS_CHILD, layout.strip_at.x,
                            layout.strip_at.y, 23,
                            client.bottom - layout.strip_height_less, popup,
                            nullptr, instance, nullptr);
  if (o.strip) {
    InstallSubclass(o.strip, IconStripProc);
    SendMessageA(o.strip, WM_INITLOOK, 0, 0);
    ShowWindow(o.strip, SW_SHOWNORMAL);
    UpdateWindow(o.strip);
  }
  for (int i = 0; i < layout.item_count; ++i) {
    const MenuItemLayout& item = layout.items[i];
    HWND b = CreateWindowExA(
        0, "BUTTON", item.window_text, WS_CHILD | BS_FLAT | BS_OWNERDRAW, 26,
        item.top, client.right - 28, 20, popup, nullptr, instance, nullptr);
    if (!b) continue;
    ShowWindow(b, SW_SHOWNORMAL);
    Looks()[b].item = &item;
    InstallSubclass(b, MenuItemProc);
    SendMessageA(b, WM_INITLOOK, 0, 0);
  }
}

const MenuItemLayout* ItemOfButton(HWND b) {
  const ControlLook* l = FindLook(b);
  return l ? l->item : nullptr;
}

}  // namespace

void InstallMenuBar(HWND main) {
  for (const PopupLayout& p : kPopups) {
    HWND b = GetDlgItem(main, p.button_id);
    if (!b) continue;
    Looks()[b];
    InstallSubclass(b, MenuBarButtonProc);
    SendMessageA(b, WM_INITLOOK, 0, 0);
  }
}

LRESULT CALLBACK MenuPopupProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  const PopupLayout* layout = LayoutOfClass(hwnd);
  if (!layout) return DefWindowProcA(hwnd, msg, wp, lp);
  PopupObjects& o = ObjectsOf(*layout);
  switch (msg) {
    case WM_CREATE:
      Slot(*layout) = hwnd;
      CreatePopupContents(hwnd, *layout);
      return 0;
    case WM_PAINT: {
      PaintDc dc(hwnd);
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(dc.get(), &r, o.face_brush.get());
      Selected pen(dc.get(), o.frame_pen.get());
      Selected brush(dc.get(), o.face_brush.get());
      Rectangle(dc.get(), r.left, r.top, r.right, r.bottom);
      if (layout->separator_y >= 0) {
        MoveToEx(dc.get(), 35, layout->separator_y, nullptr);
        LineTo(dc.get(), r.right, layout->separator_y);
      }
      return 0;
    }
    case WM_DRAWITEM: {
      const auto& dis = *reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      const MenuItemLayout* item = ItemOfButton(dis.hwndItem);
      Selected font(dis.hDC, o.font.get());
      DrawFramedText(dis.hDC, dis.rcItem, o.face_brush.get(), o.face_pen.get(),
                     ColorFace, item ? item->drawn_text : "");
      return TRUE;
    }
    case WM_CTLCOLORBTN:
      return FaceButtonColors(wp, lp, o.face_brush.get());
    case WM_LBUTTONDOWN:
      if (Windows().main) SetActiveWindow(Windows().main);
      return 0;
    case WM_DESTROY:
      // Here, not in the strip: the popup goes first and forgets them.
      for (HICON icon : o.strip_icons)
        if (icon) DestroyIcon(icon);
      o = PopupObjects{};
      ForgetWindow(hwnd);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace qb::shell
