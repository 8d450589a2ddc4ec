# SPDX-License-Identifier: MIT

# The Windows installer: per machine, 64-bit, into Program Files. scripts/package-windows.sh
# compiles it with makensis and gives it, with /D:
#   VERSION         the project's version (x.y.z, from the top CMakeLists.txt)
#   COPYRIGHT       the project's copyright line (REREZER_COPYRIGHT, from the same file)
#   STAGE_DIR       the installed tree (cmake --install ... --prefix STAGE_DIR), flat
#   FILES_NSH       commands installing every file of STAGE_DIR, made from it
#   UNFILES_NSH     commands removing exactly those files and their folders, in reverse
#   LICENSE_FILE    Rerezer's licence (LICENSE), with Windows line ends
#   QT_NOTICE_FILE  the notes on Qt and the run-time (the build's THIRD-PARTY-NOTICES.txt), with
#                   Windows line ends
#   ICON_FILE       the program's icon (packaging/windows/rerezer.ico)
#   OUT_FILE        the installer to write
# What the program keeps per user (its settings under HKCU\Software\Rerezer, its files under
# %LOCALAPPDATA%\Rerezer) is never touched, by the installer or by the uninstaller.

!ifndef VERSION | COPYRIGHT | STAGE_DIR | FILES_NSH | UNFILES_NSH | LICENSE_FILE | QT_NOTICE_FILE | ICON_FILE | OUT_FILE
  !error "Build with scripts/package-windows.sh, which defines VERSION, STAGE_DIR and the rest"
!endif

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!define PRODUCT "Rerezer"
!define PUBLISHER "The Rerezer developers"
!define PROGRAM_EXE "rerezer.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define START_MENU_LINK "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
# A folder chosen earlier is offered again when the installer runs over an installation.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define MUI_ABORTWARNING
!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
# No "start Rerezer" on the last page: it would run with the installer's administrator rights,
# and keep its settings in the administrator's registry branch, not the user's.

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
# Qt's licence asks for no agreement: the second page tells what it allows and where Qt's source is.
!define MUI_PAGE_HEADER_TEXT "Other software"
!define MUI_PAGE_HEADER_SUBTEXT "Rerezer uses Qt, under the GNU LGPL v3."
!define MUI_LICENSEPAGE_TEXT_TOP "What Qt's licence allows you, and where Qt's source is."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Press Next to go on."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${QT_NOTICE_FILE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

# The installer and the uninstaller are 64-bit programs: they see the 64-bit registry and
# Program Files as they are. Shortcuts go to the Start menu of all users.
Function .onInit
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "${PRODUCT}" SecProgram
  SectionIn RO
  # Over an earlier installation its own uninstaller goes first, so that files the new version no
  # longer has do not stay behind (the new uninstaller would not know them). Run in place (_?=),
  # it ends before the installer goes on but cannot remove itself.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\${UNINSTALLER}"
    DetailPrint "Removing the installation in $0"
    ExecWait '"$0\${UNINSTALLER}" /S _?=$0'
    Delete "$0\${UNINSTALLER}"
    RMDir "$0"
  ${EndIf}

  !include "${FILES_NSH}"

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "${START_MENU_LINK}" "$INSTDIR\${PROGRAM_EXE}" "" "$INSTDIR\${PROGRAM_EXE}" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_EXE},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

# Only what the installer put there goes: the folder itself only when nothing else is left in it.
Section "Uninstall"
  Delete "${START_MENU_LINK}"
  !include "${UNFILES_NSH}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
