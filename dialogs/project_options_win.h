// Project Options: what a build does when the PDF it is about to write
// already exists.
#pragma once

#include <windows.h>

namespace qb::dialogs {

// Shows the existing window as it is, or creates one set from the record.
void OpenProjectOptions();

LRESULT CALLBACK ProjectOptionsProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

}  // namespace qb::dialogs
