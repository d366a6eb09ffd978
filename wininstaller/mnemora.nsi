; The Windows installer, built by makensis from the cross build (target
; mnemora_setup). Defines given by the build: VERSION, PROGRAM, TOOL, LICENSE,
; FONT_LICENSE, ICON and OUTFILE.
;
; /S installs silently and /D=DIR chooses the folder. The uninstaller removes
; the program's own files, its shortcut and its registration, and leaves the
; user's vault and settings where they are.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Mnemora"

Name "Mnemora"
Caption "Mnemora ${VERSION} Setup"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Mnemora"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Mnemora ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Mnemora"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Mnemora Setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "GPL-3.0-or-later"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\mnemora.exe"

!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The registry's 64-bit view, where a 64-bit program's registration belongs.
Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Mnemora" Main
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=mnemora.exe" "${PROGRAM}"
  File "/oname=mnemora-tool.exe" "${TOOL}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  ; The password font is compiled into mnemora.exe; its licence goes with it.
  File "/oname=Hack-LICENSE.txt" "${FONT_LICENSE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; Every user's Start menu, as the program is installed for the machine.
  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\Mnemora.lnk" "$INSTDIR\mnemora.exe" "" "$INSTDIR\mnemora.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Mnemora"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\mnemora.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Mnemora developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize ${Main} $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  ; Only the files this installer put there: a vault kept beside the program
  ; (portable use) stays, and with it the folder.
  Delete "$INSTDIR\mnemora.exe"
  Delete "$INSTDIR\mnemora-tool.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\Hack-LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  SetShellVarContext all
  Delete "$SMPROGRAMS\Mnemora.lnk"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
