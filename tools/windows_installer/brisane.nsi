; The first install on Windows: Brisane-Setup-<version>.exe puts the installation folder
; (Brisane.exe, brisane-calc.exe, _internal, examples) into the user's own
; %LOCALAPPDATA%\Programs\Brisane, which the user may write, so the self-update can swap
; Brisane.exe and _internal there without elevation. It adds a Start-menu shortcut and
; an entry in the user's Add/Remove Programs with the publisher and the version, a link
; to the example projects in the user's Documents folder (where the program's Open dialog
; starts: Windows' own dialog shows no places of the program's), and, when chosen, a
; desktop shortcut; its last page offers to run the program. The uninstaller removes what
; the installer and the program put there and leaves the user's own files.
;   makensis -DVERSION=1.0.1 -DSTAGING=<installation folder> -DOUTFILE=<setup.exe> [-DCOMPRESSOR=zlib] brisane.nsi
; A silent install (/S) makes the desktop shortcut when given /DESKTOPSHORTCUT as well.

Unicode true
Target amd64-unicode
; LZMA makes the smallest installer; the tests, which make one each run, ask for zlib,
; some twenty times faster to pack.
!ifndef COMPRESSOR
!define COMPRESSOR "/SOLID lzma"
!endif
SetCompressor ${COMPRESSOR}
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh
!include Sections.nsh

!define PRODUCT "Brisane Design Tool"
!define PUBLISHER "Vandrel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brisane"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define DESKTOP_SHORTCUT "$DESKTOP\${PRODUCT}.lnk"
!define EXAMPLES_LINK "$DOCUMENTS\${PRODUCT} Examples.lnk"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Brisane"
Icon "${STAGING}\_internal\logo.ico"
UninstallIcon "${STAGING}\_internal\logo.ico"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "LegalCopyright" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"

!define MUI_ICON "${STAGING}\_internal\logo.ico"
!define MUI_UNICON "${STAGING}\_internal\logo.ico"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Run ${PRODUCT}"
!define MUI_FINISHPAGE_RUN_FUNCTION RunProgram
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "${PRODUCT}" SecProgram
    SectionIn RO
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    ; An earlier version's support folder goes first: the new one replaces it whole.
    RMDir /r "$INSTDIR\_internal"
    File /r "${STAGING}\*"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "${SHORTCUT}" "$INSTDIR\Brisane.exe" "" "$INSTDIR\_internal\logo.ico" 0
    CreateShortcut "${EXAMPLES_LINK}" "$INSTDIR\examples"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "https://www.vandrel-fire.example"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\_internal\logo.ico"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "Desktop shortcut" SecDesktop
    SetShellVarContext current
    CreateShortcut "${DESKTOP_SHORTCUT}" "$INSTDIR\Brisane.exe" "" "$INSTDIR\_internal\logo.ico" 0
SectionEnd

Function .onInit
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/DESKTOPSHORTCUT" $1
    IfErrors done
    !insertmacro SelectSection ${SecDesktop}
    done:
FunctionEnd

; Started from the installation folder, as the shortcuts start it: the self-update swaps the
; program's working folder.
Function RunProgram
    SetOutPath "$INSTDIR"
    Exec '"$INSTDIR\Brisane.exe"'
FunctionEnd

Section "Uninstall"
    SetShellVarContext current
    Delete "${SHORTCUT}"
    Delete "${DESKTOP_SHORTCUT}"
    Delete "${EXAMPLES_LINK}"
    ; The program's own files: the installation, and what an interrupted update left.
    RMDir /r "$INSTDIR\_internal"
    RMDir /r "$INSTDIR\temp_update"
    RMDir /r "$INSTDIR\_internal.old"
    Delete "$INSTDIR\Brisane.exe"
    Delete "$INSTDIR\brisane-calc.exe"
    Delete "$INSTDIR\update.zip"
    Delete "$INSTDIR\update.bat"
    Delete "$INSTDIR\update.lock"
    Delete "$INSTDIR\examples\data-centre.brisane"
    Delete "$INSTDIR\Uninstall.exe"
    ; Only when empty: a folder that holds the user's own files stays with them.
    RMDir "$INSTDIR\examples"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
