; An installer of an older Quorrel, for the upgrade test: it puts in the
; programs folder a file of its own that the versions after it do not have,
; and an uninstaller that removes what it installed, as every version's does.
; makensis -DOUTFILE=... -DVERSION=... older_installer.nsi
Target amd64-unicode
RequestExecutionLevel user
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorrel"
Name "Quorrel ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quorrel"

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "/oname=notes-${VERSION}.txt" "${__FILEDIR__}/older_installer.nsi"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quorrel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\notes-${VERSION}.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\Programs"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
