; Tessel's Windows installer, built by scripts/package.sh with NSIS's makensis:
;   makensis -DVERSION=X.Y.Z -DSTAGE=DIR -DNOTICES=FILE -DSIZE_KB=N -DOUTFILE=FILE release/installer.nsi
; STAGE holds the Windows archive's files (Tessel.clap, THIRD-PARTY-NOTICES.txt, GUIDE.html and
; its pictures, CHANGELOG.md); NOTICES is the notices with a UTF-8 byte-order mark, as the
; licence page reads them.
;
; Tessel.clap goes where every CLAP host looks on 64-bit Windows, C:\Program Files\Common Files\CLAP\;
; the uninstaller, the notices and the guide go to C:\Program Files\Keelhouse\Tessel\, not into the
; CLAP folder that hosts scan. /S installs and uninstalls silently.

Unicode true
Target amd64-unicode
; Records no file times, so the same files give the same installer.
SetDateSave off
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define PRODUCT "Tessel"
!define VENDOR "Keelhouse"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Keelhouse Tessel"
!define UNINSTALLER "Uninstall Tessel.exe"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${VENDOR}\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${VENDOR}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

!include "MUI2.nsh"

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "This installs the ${PRODUCT} ${VERSION} CLAP plug-in for every user:$\r$\n$\r$\n\
  Tessel.clap into C:\Program Files\Common Files\CLAP\, where CLAP hosts look for plug-ins,$\r$\n$\r$\n\
  and the guide, the licence notices and the uninstaller into $PROGRAMFILES64\${VENDOR}\${PRODUCT}\.$\r$\n$\r$\n\
  Close your host first, or let it rescan its CLAP plug-ins afterwards."
!insertmacro MUI_PAGE_WELCOME
; The notices of the work of others inside Tessel.clap: read, not agreed to.
!define MUI_PAGE_HEADER_TEXT "Licence notices"
!define MUI_PAGE_HEADER_SUBTEXT "The work of others inside Tessel.clap, and the licences it comes under."
!define MUI_LICENSEPAGE_TEXT_TOP "Third-party notices (also installed as THIRD-PARTY-NOTICES.txt):"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Click Next to install ${PRODUCT}."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${NOTICES}"
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "${PRODUCT} is installed. Let your host rescan its CLAP plug-ins, insert Tessel on one bass layer and route the other layer to its $\"Sidechain Input$\"."
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\GUIDE.html"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Open the guide"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Section "Tessel"
  SetRegView 64
  SetOutPath "$COMMONFILES64\CLAP"
  File "${STAGE}/Tessel.clap"
  SetOutPath "$INSTDIR"
  File "${STAGE}/THIRD-PARTY-NOTICES.txt"
  File "${STAGE}/CHANGELOG.md"
  File "${STAGE}/GUIDE.html"
  SetOutPath "$INSTDIR\guide"
  File "${STAGE}/guide/*.png"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ; Apps & features
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} (CLAP plug-in)"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${VENDOR}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
  SetRegView 64
  Delete "$COMMONFILES64\CLAP\Tessel.clap"
  ; The CLAP folder goes only when nothing else is in it.
  RMDir "$COMMONFILES64\CLAP"
  Delete "$INSTDIR\guide\*.png"
  RMDir "$INSTDIR\guide"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\CHANGELOG.md"
  Delete "$INSTDIR\GUIDE.html"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES64\${VENDOR}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
