; The Windows installer. scripts/package builds it with
;   makensis -DQB_VERSION=X.Y.Z -DQB_STAGE=DIR -DQB_ICON=ICO -DQB_OUTFILE=FILE quillbay.nsi
; where DIR holds the files of the portable zip.
; Per-user by default, for every user when chosen (by an administrator);
; /S silent, /D=DIR the folder, /AllUsers or /CurrentUser the mode,
; /DesktopShortcut a desktop shortcut.

; Debian's default stub is 32-bit; the program is 64-bit anyway.
Target amd64-unicode
Unicode true
SetCompressor /SOLID lzma
ManifestDPIAware false

!ifndef QB_VERSION | QB_STAGE | QB_ICON | QB_OUTFILE
  !error "QB_VERSION, QB_STAGE, QB_ICON and QB_OUTFILE must be given"
!endif

!define PRODUCT "Quillbay"
!define PUBLISHER "Quillbay"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillbay"

Name "${PRODUCT} ${QB_VERSION}"
OutFile "${QB_OUTFILE}"
BrandingText "${PRODUCT} ${QB_VERSION}"

VIProductVersion "${QB_VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${QB_VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${QB_VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 The Quillbay developers"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
; An earlier installation's mode and folder: installing again upgrades it in
; place.
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

!define MUI_ICON "${QB_ICON}"
!define MUI_UNICON "${QB_ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; What the installer puts into the folder; the uninstaller removes exactly
; these, so files of the user's own in the folder stay.
!macro QB_FILES DO
  !insertmacro ${DO} "Quillbay.exe"
  !insertmacro ${DO} "quillbay-cli.exe"
  !insertmacro ${DO} "Quillbay Help.chm"
  !insertmacro ${DO} "readme.txt"
!macroend
!macro QB_INSTALL_FILE NAME
  File "${QB_STAGE}/${NAME}"
!macroend
!macro QB_DELETE_FILE NAME
  Delete "$INSTDIR\${NAME}"
!macroend

Section "Quillbay" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  !insertmacro QB_FILES QB_INSTALL_FILE
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Quillbay.lnk" "$INSTDIR\Quillbay.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Quillbay Help.lnk" "$INSTDIR\Quillbay Help.chm"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall Quillbay.lnk" "$INSTDIR\Uninstall.exe" "/$MultiUser.InstallMode"

  ; SHCTX is HKLM for every user, HKCU for one.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${QB_VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Quillbay.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "http://www.quillbay.example/index.htm"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Desktop shortcut" SecDesktop
  CreateShortcut "$DESKTOP\Quillbay.lnk" "$INSTDIR\Quillbay.exe"
SectionEnd

; Send To entries: the Explorer hands every selected file to one process,
; however many are selected. $SENDTO is the installing user's folder in both
; modes; Windows has no Send To folder for all users.
!define QB_SENDTO_EACH "Quillbay - one PDF per image.lnk"
!define QB_SENDTO_ALL "Quillbay - all in one PDF.lnk"
Section "Send To entries" SecSendTo
  SetOutPath "$INSTDIR"
  ; "--": whatever the Explorer appends is a file, never an option.
  CreateShortcut "$SENDTO\${QB_SENDTO_EACH}" "$INSTDIR\quillbay-cli.exe" \
    "--" "$INSTDIR\Quillbay.exe" 0
  CreateShortcut "$SENDTO\${QB_SENDTO_ALL}" "$INSTDIR\quillbay-cli.exe" \
    "--all-in-one --" "$INSTDIR\Quillbay.exe" 0
SectionEnd

Section "un.Send To entries"
  Delete "$SENDTO\${QB_SENDTO_EACH}"
  Delete "$SENDTO\${QB_SENDTO_ALL}"
SectionEnd

Function .onInit
  !insertmacro MULTIUSER_INIT
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/DesktopShortcut" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecDesktop}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  !insertmacro QB_FILES QB_DELETE_FILE
  Delete "$INSTDIR\Uninstall.exe"
  ; Only when empty: what the user put there stays.
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}\Quillbay.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Quillbay Help.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall Quillbay.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Delete "$DESKTOP\Quillbay.lnk"

  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd
