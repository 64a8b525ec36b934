; SPDX-License-Identifier: MIT
; The per-user installer of Quorvane: no administrator rights, installs into
; %LOCALAPPDATA%\Programs\Quorvane, a Start-menu entry, an uninstaller listed in Apps & features
; (the current user's Uninstall key) with the project's web address, /S for a silent install;
; the last page offers to start Quorvane. A later version installs where the installed copy is
; (its Apps & features entry names the folder), unless /D= names another. Neither the installer
; nor the uninstaller changes anything while Quorvane runs from the folder: through their pages
; they ask to close it; silent (/S), they end with status 2. cmake/windows/package.sh passes
; VERSION, OUTFILE, INSTALL_LIST, UNINSTALL_LIST, ICON, SIZE_KB and HOMEPAGE, and SIGN when the
; uninstaller and the installer are to be signed (the command, given the file's path).
Target amd64-unicode
!include "MUI2.nsh"

!define APP "Quorvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"

Name "${APP}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${APP}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
ManifestDPIAware true
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
BrandingText "${APP} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${APP}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${APP} installer"
VIAddVersionKey "CompanyName" "The Quorvane developers"
VIAddVersionKey "LegalCopyright" "© 2026 The Quorvane developers"

!ifdef SIGN
    ; Each is signed once written: the uninstaller before it is packed into the installer.
    !uninstfinalize '"${SIGN}" "%1"' = 0
    !finalize '"${SIGN}" "%1"' = 0
!endif

; A running quorvane.exe or quorvane-cli.exe holds its file open: Windows refuses to open it for
; writing. Only a file that is there is opened (mode "a" would make one).
!macro QuorvaneRunning un
Function ${un}QuorvaneRunning ; -> $0: 1 when a program of $INSTDIR runs
    StrCpy $0 0
    Push $1
    Push $2
    StrCpy $2 "quorvane.exe"
    Call ${un}QuorvaneFileBusy
    StrCpy $2 "quorvane-cli.exe"
    Call ${un}QuorvaneFileBusy
    Pop $2
    Pop $1
FunctionEnd
Function ${un}QuorvaneFileBusy ; $2: file name -> $0 set to 1 when it cannot be written
    IfFileExists "$INSTDIR\$2" 0 done
    ClearErrors
    FileOpen $1 "$INSTDIR\$2" a
    IfErrors 0 +3
    StrCpy $0 1
    Goto done
    FileClose $1
    done:
FunctionEnd
; Asks to close Quorvane until it is closed or the user gives up; silent, gives up at once. On
; giving up ends the program with status 2, having changed nothing.
Function ${un}QuorvaneMustNotRun
    retry:
    Call ${un}QuorvaneRunning
    StrCmp $0 0 done
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "${APP} is running from $INSTDIR. Close it, then choose Retry." \
        /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
    done:
FunctionEnd
!macroend
!insertmacro QuorvaneRunning ""
!insertmacro QuorvaneRunning "un."

; Silent, the folder is known at once; with pages, once the folder page is left.
Function .onInit
    IfSilent 0 +2
    Call QuorvaneMustNotRun
FunctionEnd
Function un.onInit
    Call un.QuorvaneMustNotRun
FunctionEnd

!define MUI_PAGE_CUSTOMFUNCTION_LEAVE QuorvaneMustNotRun
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; Ticked by default; a silent install shows no page and starts nothing.
!define MUI_FINISHPAGE_RUN "$INSTDIR\quorvane.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${APP}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Install"
    SetShellVarContext current
    ; Started since the folder was chosen?
    Call QuorvaneMustNotRun
    !include "${INSTALL_LIST}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\quorvane.exe"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Quorvane developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorvane.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "${HOMEPAGE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    Delete "$SMPROGRAMS\${APP}.lnk"
    !include "${UNINSTALL_LIST}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    ; The folder of per-user programs, if the installer made it and nothing else lives there.
    RMDir "$LOCALAPPDATA\Programs"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
