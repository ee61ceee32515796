// The six pages of the PDF Settings sheet. Each fills its controls from the
// record once it is created (load) and checks and stores them on Ok or Apply
// (commit), through the settings rules; a refused commit shows its message
// owned by the page and stores nothing of it.
#pragma once

#include <windows.h>

namespace qb::dialogs {

LRESULT CALLBACK PaperPageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void LoadPaperPage(HWND page);
bool CommitPaperPage(HWND page);

LRESULT CALLBACK DocumentInfoPageProc(HWND hwnd, UINT msg, WPARAM wp,
                                      LPARAM lp);
void LoadDocumentInfoPage(HWND page);
bool CommitDocumentInfoPage(HWND page);

LRESULT CALLBACK MultipagePageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void LoadMultipagePage(HWND page);
bool CommitMultipagePage(HWND page);

LRESULT CALLBACK SecurityPageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void LoadSecurityPage(HWND page);
bool CommitSecurityPage(HWND page);

LRESULT CALLBACK ViewerOptionsPageProc(HWND hwnd, UINT msg, WPARAM wp,
                                       LPARAM lp);
void LoadViewerOptionsPage(HWND page);
bool CommitViewerOptionsPage(HWND page);

LRESULT CALLBACK TextRecognitionPageProc(HWND hwnd, UINT msg, WPARAM wp,
                                         LPARAM lp);
void LoadTextRecognitionPage(HWND page);
bool CommitTextRecognitionPage(HWND page);

}  // namespace qb::dialogs
