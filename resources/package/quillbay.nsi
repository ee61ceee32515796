; The Windows installer. scripts/package builds it with
;   makensis -DQB_VERSION=X.Y.Z -DQB_STAGE=DIR -DQB_ICON=ICO -DQB_WIZARD=BMP
;            -DQB_OUTFILE=FILE quillbay.nsi
; where DIR holds the files of the portable zip and BMP is the welcome and
; finish pages' picture.
; Per-user by default, for every user when chosen (by an administrator);
; /S silent, /D=DIR the folder, /AllUsers or /CurrentUser the mode,
; /DesktopShortcut a desktop shortcut.

; Debian's default stub is 32-bit; the program is 64-bit anyway.
Target amd64-unicode
Unicode true
SetCompressor /SOLID lzma
ManifestDPIAware false

!ifndef QB_VERSION | QB_STAGE | QB_ICON | QB_WIZARD | QB_OUTFILE
  !error "QB_VERSION, QB_STAGE, QB_ICON, QB_WIZARD and QB_OUTFILE must be given"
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
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 The Quillbay authors"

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
; After every choice of mode: the folder /D= named, or the uninstaller's own.
!define MULTIUSER_INSTALLMODE_FUNCTION QbKeepGivenFolder
!define MULTIUSER_INSTALLMODE_UNFUNCTION un.QbKeepOwnFolder
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

!define MUI_ICON "${QB_ICON}"
!define MUI_UNICON "${QB_ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

; --- Pages: welcome, licence, finish with our picture and "Run Quillbay" ---
!define MUI_WELCOMEFINISHPAGE_BITMAP "${QB_WIZARD}"
!insertmacro MUI_PAGE_WELCOME
; The MIT licence asks nothing of the user: the page informs, Next goes on.
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Quillbay is free software under this licence. Click Next to continue."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${QB_STAGE}/LICENSE.txt"
; --- end of pages: welcome, licence ---
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; --- Pages: finish ---
!define MUI_FINISHPAGE_RUN "$INSTDIR\Quillbay.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Run Quillbay"
!insertmacro MUI_PAGE_FINISH
; --- end of pages: finish ---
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
  !insertmacro ${DO} "LICENSE.txt"
  !insertmacro ${DO} "THIRD-PARTY-NOTICES.txt"
!macroend
!macro QB_INSTALL_FILE NAME
  File "${QB_STAGE}/${NAME}"
!macroend
!macro QB_DELETE_FILE NAME
  Delete "$INSTDIR\${NAME}"
!macroend

; --- Text recognition's language files, in tessdata beside the programs ---
; Before the program's section, so that the Apps entry's size counts them.
; Languages the user drops in stay at uninstall, and with them the folder.
!macro QB_TESSDATA DO
  !insertmacro ${DO} "tessdata\eng.traineddata"
  !insertmacro ${DO} "tessdata\osd.traineddata"
!macroend
Section "-Text recognition data"
  SetOutPath "$INSTDIR\tessdata"
  !insertmacro QB_TESSDATA QB_INSTALL_FILE
SectionEnd
Section "-un.Text recognition data"
  !insertmacro QB_TESSDATA QB_DELETE_FILE
  RMDir "$INSTDIR\tessdata"
SectionEnd
; --- end of text recognition's language files ---

Section "Quillbay" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  !insertmacro QB_FILES QB_INSTALL_FILE
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  ; --- Installation record: what its own uninstaller removes ---
  WriteINIStr "$INSTDIR\Uninstall.ini" "Installation" "Mode" "$MultiUser.InstallMode"
  ; --- end of installation record ---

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
  ; Only a shortcut this installation made is removed with it.
  WriteINIStr "$INSTDIR\Uninstall.ini" "Installation" "DesktopShortcut" "1"
SectionEnd

; --- The folder /D= names wins over the mode's default and the registry ---
; /D= sets $INSTDIR before .onInit; the script names no default folder, so
; it is empty otherwise.
Var QbGivenFolder
Function QbKeepGivenFolder
  ${If} $QbGivenFolder != ""
    StrCpy $INSTDIR $QbGivenFolder
  ${EndIf}
FunctionEnd
; --- end of /D= ---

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
  StrCpy $QbGivenFolder $INSTDIR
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
  ReadINIStr $1 "$INSTDIR\Uninstall.ini" "Installation" "DesktopShortcut"
  Delete "$INSTDIR\Uninstall.ini"
  Delete "$INSTDIR\Uninstall.exe"
  ; Only when empty: what the user put there stays.
  RMDir "$INSTDIR"

  ; The mode's Start menu folder, desktop shortcut and Apps entry are this
  ; installation's only while the entry names its folder: one installed
  ; later into another folder for the same users has taken them over. The
  ; folder may be named by another path (drive, short name), so the test is
  ; whether its record went with ours.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == ""
  ${OrIfNot} ${FileExists} "$0\Uninstall.ini"
    Delete "$SMPROGRAMS\${PRODUCT}\Quillbay.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Quillbay Help.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Uninstall Quillbay.lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"
    ${If} $1 == "1"
      Delete "$DESKTOP\Quillbay.lnk"
    ${EndIf}
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd

; --- The uninstaller removes the installation it lies in ---
; Its $INSTDIR is its own folder; the mode is the one recorded there, not
; what the registry or the command line say.
Var QbOwnFolder
Function un.QbKeepOwnFolder
  StrCpy $INSTDIR $QbOwnFolder
FunctionEnd

Function un.onInit
  StrCpy $QbOwnFolder $INSTDIR
  !insertmacro MULTIUSER_UNINIT
  ReadINIStr $0 "$INSTDIR\Uninstall.ini" "Installation" "Mode"
  ${If} $0 == ""
    ; No record: the mode whose entry names this folder.
    ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ReadRegStr $2 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $1 == $INSTDIR
      StrCpy $0 AllUsers
    ${ElseIf} $2 == $INSTDIR
      StrCpy $0 CurrentUser
    ${EndIf}
  ${EndIf}
  ${If} $0 == "AllUsers"
    ${If} $MultiUser.Privileges != "Admin"
    ${AndIf} $MultiUser.Privileges != "Power"
      MessageBox MB_OK|MB_ICONSTOP "Quillbay in $INSTDIR was installed for all users of this computer: only an administrator can remove it." /SD IDOK
      SetErrorLevel 5
      Quit
    ${EndIf}
    Call un.MultiUser.InstallMode.AllUsers
  ${ElseIf} $0 == "CurrentUser"
    Call un.MultiUser.InstallMode.CurrentUser
  ${EndIf}
FunctionEnd
; --- end of the uninstaller's own installation ---
