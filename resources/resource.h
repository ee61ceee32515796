// Identifiers shared by the resource script and the code.
#pragma once


#define IDC_MENU_FILE 3003
#define IDC_MENU_PROJECT 3017
#define IDC_MENU_HELP 3009
