; The installer of the Windows program, built by makensis on Debian:
; for the current user, without administrator rights.
;   makensis -INPUTCHARSET UTF8 -DPROGRAM=… -DTRANSLATE=… -DICON=… -DVERSION=… -DOUTFILE=…
;            -DRESIDENT_NAME=… -DRESIDENT_DESCRIPTION=… -DAUTOSTART_CAPTION=… -DAUTOSTART_VALUE=… installer.nsi
; The resident mode's start at login is a choice on the components page, off
; unless chosen; a silent install takes it with /AUTOSTART.
Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!define NAME "澜岳对译"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\lanyue"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!include "FileFunc.nsh"
!include "Sections.nsh"

Name "${NAME}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\${NAME}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

LoadLanguageFile "${NSISDIR}\Contrib\Language files\SimpChinese.nlf"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductName" "${NAME}"
VIAddVersionKey /LANG=2052 "CompanyName" "蓼川"
VIAddVersionKey /LANG=2052 "LegalCopyright" "© 蓼川"
VIAddVersionKey /LANG=2052 "FileDescription" "${NAME} 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"

Section
    SetOutPath "$INSTDIR"
    File "/oname=${NAME}.exe" "${PROGRAM}"
    File "/oname=lanyue-translate.exe" "${TRANSLATE}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\${NAME}.exe"
    CreateShortcut "$SMPROGRAMS\${RESIDENT_NAME}.lnk" "$INSTDIR\${NAME}.exe" "--resident" "" "" SW_SHOWNORMAL "" \
        "${RESIDENT_DESCRIPTION}"
    ; What Windows' list of installed programs shows, for this user.
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "蓼川"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${NAME}.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "${AUTOSTART_CAPTION}" autostart
    WriteRegStr HKCU "${RUN_KEY}" "${AUTOSTART_VALUE}" '"$INSTDIR\${NAME}.exe" --resident'
SectionEnd

Function .onInit
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/AUTOSTART" $1
    IfErrors done
    !insertmacro SelectSection ${autostart}
    done:
FunctionEnd

Section Uninstall
    Delete "$SMPROGRAMS\${NAME}.lnk"
    Delete "$SMPROGRAMS\${RESIDENT_NAME}.lnk"
    DeleteRegValue HKCU "${RUN_KEY}" "${AUTOSTART_VALUE}"
    Delete "$INSTDIR\${NAME}.exe"
    Delete "$INSTDIR\lanyue-translate.exe"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
