; The first install on Windows: Brisane-Setup-<version>.exe puts the installation folder
; (Brisane.exe, brisane-calc.exe, _internal, examples) into the user's own
; %LOCALAPPDATA%\Programs\Brisane, which the user may write, so the self-update can swap
; Brisane.exe and _internal there without elevation. It adds a Start-menu shortcut and
; an entry in the user's Add/Remove Programs. The uninstaller removes what the installer
; and the program put there and leaves the user's own files.
;   makensis -DVERSION=1.0.1 -DSTAGING=<installation folder> -DOUTFILE=<setup.exe> [-DCOMPRESSOR=zlib] brisane.nsi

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

!define PRODUCT "Brisane Design Tool"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brisane"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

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

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    ; An earlier version's support folder goes first: the new one replaces it whole.
    RMDir /r "$INSTDIR\_internal"
    File /r "${STAGING}\*"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "${SHORTCUT}" "$INSTDIR\Brisane.exe" "" "$INSTDIR\_internal\logo.ico" 0
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\_internal\logo.ico"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    Delete "${SHORTCUT}"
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
