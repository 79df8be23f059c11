; The plugin called from a real NSIS program, as the installer calls it
; (nsis_plugin_script.sh builds and runs this). Each call is made with a mark
; pushed below its arguments: a call that takes or leaves more than its own
; shows as a lost mark. The program, run with /S, writes one line per call,
; "name=result mark", to results.txt beside itself.
Target amd64-unicode
!addplugindir /amd64-unicode "${PLUGIN_DIR}"
OutFile "${OUT_FILE}"
Name "tolvex_files"
RequestExecutionLevel user
SilentInstall silent

Var results

!macro WriteText file text
  FileOpen $R9 "${file}" w
  FileWrite $R9 "${text}"
  FileClose $R9
!macroend

; After a call: its result and the mark under it.
!macro Result name
  Pop $0
  StrCpy $1 "lost"
  Pop $1
  FileWrite $results "${name}=$0 $1$\r$\n"
!macroend

Section
  StrCpy $R0 "$EXEDIR\folder"
  CreateDirectory "$R0\tolvex-bds"
  !insertmacro WriteText "$EXEDIR\abc.txt" "abc"
  !insertmacro WriteText "$R0\tolvex-bds.exe" "program"
  !insertmacro WriteText "$R0\tolvex-bds\Qt6Core.dll" "library"
  !insertmacro WriteText "$R0\DBTAB.MDB" "catalogue"
  !insertmacro WriteText "$EXEDIR\list.txt" "tolvex-bds.exe$\r$\ntolvex-bds/Qt6Core.dll$\r$\n"
  FileOpen $results "$EXEDIR\results.txt" w

  Push mark
  tolvex_files::Sha256 "$EXEDIR\abc.txt"
  !insertmacro Result sha256
  Push mark
  tolvex_files::FolderId "C:\Tolvex30\"
  !insertmacro Result folder-id
  Push mark
  tolvex_files::Foreign "$R0" "$EXEDIR\list.txt"
  !insertmacro Result foreign-unrecorded
  Push mark
  tolvex_files::Record "$R0" "$EXEDIR\list.txt"
  !insertmacro Result record
  Push mark
  tolvex_files::Foreign "$R0" "$EXEDIR\list.txt"
  !insertmacro Result foreign-recorded
  Push mark
  tolvex_files::Remove "$R0"
  !insertmacro Result remove
  StrCpy $0 "kept"
  IfFileExists "$R0\tolvex-bds\*.*" +2
  StrCpy $0 "gone"
  FileWrite $results "tolvex-bds=$0$\r$\n"
  StrCpy $0 "gone"
  IfFileExists "$R0\DBTAB.MDB" 0 +2
  StrCpy $0 "kept"
  FileWrite $results "DBTAB.MDB=$0$\r$\n"
  Push mark
  tolvex_files::UsersCanWrite "$R0"
  !insertmacro Result users-can-write

  FileClose $results
SectionEnd
