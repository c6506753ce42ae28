; The Windows installer of the shop's programs, per user and without
; administrator rights. scripts/windows-installer writes the file lists this
; script includes (LISTS) from the bundle and runs makensis with VERSION,
; BUNDLE, LISTS, ICONS and OUTFILE defined.
;
; An install into a folder that holds an older version updates it: what the
; programs ship is replaced, the shop's data (settings, market regions, the
; catalogue database, firmware, the journal) never is. A shipped file the shop
; has changed since it was installed (a language file, the welcome page, a
; picture) is kept, and the new one is put beside it as NAME.new: the
; installer records each shipped file's size and time when it writes it, in
; .tpms-tools-installed in the folder. The demo catalogue and settings go in
; only on a first install into a folder that holds no catalogue. An older
; version over a newer one is refused. The uninstaller removes the programs
; and keeps the data unless asked to remove it too.
;
; Silent forms: SETUP.exe /S [/D=C:\TPMS] [/NODEMO] [/NODESKTOP], and
; uninstall.exe /S [/REMOVEDATA].

; A 64-bit installer for 64-bit programs: it runs where they run.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include Sections.nsh

!define PRODUCT "TPMS Tools"
!define PUBLISHER "TPMS Tools"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\tpms-tools"
!define RECORD ".tpms-tools-installed"
!define MENU_FOLDER "$SMPROGRAMS\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\tpms-tools"
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

Var Created      ; "1" when this install made the folder (or found it empty)
Var Kept         ; the shipped files kept because the shop changed them
Var HasCatalogue ; "1" when the folder holds a catalogue already

!define MUI_ICON "${ICONS}\Carvio.ico"
!define MUI_UNICON "${ICONS}\Carvio.ico"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_CUSTOMFUNCTION_PRE ComponentsPre
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\Carvio.exe"
!define MUI_FINISHPAGE_RUN_TEXT "$(RunCarvio)"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

LangString SecPrograms ${LANG_SIMPCHINESE} "程序（Carvio、Burnix）"
LangString SecPrograms ${LANG_ENGLISH} "The programs (Carvio, Burnix)"
LangString SecDemo ${LANG_SIMPCHINESE} "演示资料和设置"
LangString SecDemo ${LANG_ENGLISH} "Demo catalogue and settings"
LangString SecDemoThere ${LANG_SIMPCHINESE} "演示资料（文件夹已有资料，不安装）"
LangString SecDemoThere ${LANG_ENGLISH} "Demo catalogue (the folder holds a catalogue: not installed)"
LangString SecDesktop ${LANG_SIMPCHINESE} "Carvio 桌面快捷方式"
LangString SecDesktop ${LANG_ENGLISH} "Carvio on the desktop"
LangString FolderLink ${LANG_SIMPCHINESE} "程序文件夹"
LangString FolderLink ${LANG_ENGLISH} "Program folder"
LangString RunCarvio ${LANG_SIMPCHINESE} "启动 Carvio"
LangString RunCarvio ${LANG_ENGLISH} "Start Carvio"
LangString NewerThere ${LANG_SIMPCHINESE} "$INSTDIR 中已安装较新的版本 $0，本安装程序是 ${VERSION}：未安装。"
LangString NewerThere ${LANG_ENGLISH} "Version $0 is installed in $INSTDIR, newer than this installer's ${VERSION}: not installed."
LangString NotWritable ${LANG_SIMPCHINESE} "无法写入 $INSTDIR：请选择您可以写入的文件夹（程序在其文件夹中保存设置、资料和记录）。"
LangString NotWritable ${LANG_ENGLISH} "$INSTDIR cannot be written: choose a folder you can write to (the programs keep their settings, catalogue and journal in their folder)."
LangString KeptFiles ${LANG_SIMPCHINESE} "已保留您修改过的文件，新版本放在其旁边（.new）：$Kept"
LangString KeptFiles ${LANG_ENGLISH} "Files you changed were kept; the new ones are beside them (.new):$Kept"
LangString UnSecPrograms ${LANG_SIMPCHINESE} "程序和开始菜单项"
LangString UnSecPrograms ${LANG_ENGLISH} "The programs and their menu entries"
LangString UnSecData ${LANG_SIMPCHINESE} "同时删除资料、设置和操作记录"
LangString UnSecData ${LANG_ENGLISH} "Also remove the catalogue, the settings and the journal"
LangString UnDataLeft ${LANG_SIMPCHINESE} "$INSTDIR 在安装前已有其他文件，未删除，请自行处理。"
LangString UnDataLeft ${LANG_ENGLISH} "$INSTDIR held other files before the install: it is left to you."

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${PUBLISHER}"

; ---- the record of shipped files -----------------------------------------

; The installer and the uninstaller each need these, under their own names.
!macro StampFunctions UN
; $R9: a path in the folder; sets $R8 to "size high low" of the file there.
Function ${UN}FileStamp
    FileOpen $R7 "$INSTDIR\$R9" r
    FileSeek $R7 0 END $R8
    FileClose $R7
    GetFileTime "$INSTDIR\$R9" $R6 $R7
    StrCpy $R8 "$R8 $R6 $R7"
FunctionEnd

; $R9: a shipped file; sets $R5 to "absent", "unchanged" (as installed) or
; "changed" (by the shop, or by nobody this installer knows).
Function ${UN}ShippedState
    ${IfNot} ${FileExists} "$INSTDIR\$R9"
        StrCpy $R5 absent
        Return
    ${EndIf}
    ReadINIStr $R4 "$INSTDIR\${RECORD}" shipped "$R9"
    Call ${UN}FileStamp
    ${If} $R4 != ""
    ${AndIf} $R4 == $R8
        StrCpy $R5 unchanged
    ${Else}
        StrCpy $R5 changed
    ${EndIf}
FunctionEnd
!macroend
!insertmacro StampFunctions ""
!insertmacro StampFunctions "un."

!macro Shipped REL SRC
    StrCpy $R9 "${REL}"
    Call ShippedState
    ${If} $R5 == changed
        File "/oname=$INSTDIR\${REL}.new" "${SRC}"
        StrCpy $Kept "$Kept ${REL}"
    ${Else}
        File "/oname=$INSTDIR\${REL}" "${SRC}"
        Call FileStamp
        WriteINIStr "$INSTDIR\${RECORD}" shipped "$R9" $R8
    ${EndIf}
!macroend

!macro UnShipped REL
    StrCpy $R9 "${REL}"
    Call un.ShippedState
    ${If} $R5 == unchanged
        Delete "$INSTDIR\${REL}"
    ${EndIf}
    Delete "$INSTDIR\${REL}.new"
!macroend

; ---- the folder ----------------------------------------------------------

; Sets $HasCatalogue: the catalogue database, or a sheet in a folder.
Function FindCatalogue
    StrCpy $HasCatalogue 0
    ${If} ${FileExists} "$INSTDIR\Carvio.tpms"
        StrCpy $HasCatalogue 1
        Return
    ${EndIf}
    FindFirst $R0 $R1 "$INSTDIR\*.*"
    ${DoWhile} $R1 != ""
        ${If} $R1 != "."
        ${AndIf} $R1 != ".."
        ${AndIf} ${FileExists} "$INSTDIR\$R1\*.*"
            FindFirst $R2 $R3 "$INSTDIR\$R1\*.csv"
            FindClose $R2
            ${If} $R3 != ""
                StrCpy $HasCatalogue 1
                ${Break}
            ${EndIf}
        ${EndIf}
        FindNext $R0 $R1
    ${Loop}
    FindClose $R0
FunctionEnd

; Sets $0 to the version installed in the folder and $1 to 1 when it is
; newer than this installer's.
Function InstalledVersion
    StrCpy $1 0
    ReadINIStr $0 "$INSTDIR\${RECORD}" install version
    ${If} $0 != ""
        ${VersionCompare} $0 "${VERSION}" $1
    ${EndIf}
FunctionEnd

; The folder can take the programs' files: made if missing, and written to.
Function FolderWritable
    ClearErrors
    CreateDirectory "$INSTDIR"
    FileOpen $R0 "$INSTDIR\.tpms-tools-probe" w
    ${If} ${Errors}
        StrCpy $R1 0
    ${Else}
        FileClose $R0
        Delete "$INSTDIR\.tpms-tools-probe"
        StrCpy $R1 1
    ${EndIf}
FunctionEnd

Function DirectoryLeave
    Call InstalledVersion
    ${If} $1 == 1
        MessageBox MB_ICONSTOP "$(NewerThere)"
        Abort
    ${EndIf}
FunctionEnd

; ---- install -------------------------------------------------------------

Section "$(SecPrograms)" SecPrograms
    SectionIn RO
    Call FolderWritable
    ${If} $R1 != 1
        MessageBox MB_ICONSTOP "$(NotWritable)" /SD IDOK
        SetErrorLevel 4
        Abort
    ${EndIf}
    ; The folder is the install's own when it was empty or new.
    ReadINIStr $Created "$INSTDIR\${RECORD}" install created
    ${IfNot} ${FileExists} "$INSTDIR\${RECORD}"
        ${DirState} "$INSTDIR" $R0
        StrCpy $Created 0
        ${If} $R0 != 1
            StrCpy $Created 1
        ${EndIf}
    ${EndIf}
    Call FindCatalogue

    SetOverwrite on
    !include "${LISTS}\programs.nsh"
    SetOutPath "$INSTDIR"
    StrCpy $Kept ""
    !include "${LISTS}\shipped.nsh"

    WriteINIStr "$INSTDIR\${RECORD}" install version "${VERSION}"
    WriteINIStr "$INSTDIR\${RECORD}" install created $Created
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "${MENU_FOLDER}"
    CreateShortcut "${MENU_FOLDER}\Carvio.lnk" "$INSTDIR\Carvio.exe" "" "$INSTDIR\Carvio.exe" 0
    CreateShortcut "${MENU_FOLDER}\Burnix.lnk" "$INSTDIR\Burnix.exe" "" "$INSTDIR\Burnix.exe" 0
    CreateShortcut "${MENU_FOLDER}\$(FolderLink).lnk" "$INSTDIR"

    WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\Carvio.exe,0"
    WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $R0 $R1 $R2
    WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" $R0

    ${If} $Kept != ""
        DetailPrint "$(KeptFiles)"
    ${EndIf}
SectionEnd

Section "$(SecDemo)" SecDemo
    ${If} $HasCatalogue == 1
        Return
    ${EndIf}
    ; Never over a file that is there.
    SetOverwrite off
    !include "${LISTS}\demo.nsh"
    SetOverwrite on
SectionEnd

Section "$(SecDesktop)" SecDesktop
    SetOutPath "$INSTDIR"
    CreateShortcut "$DESKTOP\Carvio.lnk" "$INSTDIR\Carvio.exe" "" "$INSTDIR\Carvio.exe" 0
SectionEnd

; ---- uninstall -----------------------------------------------------------

Section "un.$(UnSecPrograms)" UnSecPrograms
    SectionIn RO
    !include "${LISTS}\un-programs.nsh"
    !include "${LISTS}\un-shipped.nsh"
    Delete "$INSTDIR\uninstall.exe"
    RMDir /r "${MENU_FOLDER}"
    Delete "$DESKTOP\Carvio.lnk"
    DeleteRegKey HKCU "${UNINST_KEY}"
SectionEnd

Section /o "un.$(UnSecData)" UnSecData
    ReadINIStr $R0 "$INSTDIR\${RECORD}" install created
    ${If} $R0 == 1
        RMDir /r "$INSTDIR"
    ${Else}
        MessageBox MB_ICONINFORMATION "$(UnDataLeft)" /SD IDOK
    ${EndIf}
SectionEnd

Section "-un.record"
    ; The record stays with the data, so that a later install knows the
    ; folder is its own; without data it goes too.
    ${If} ${FileExists} "$INSTDIR\${RECORD}"
        DeleteINISec "$INSTDIR\${RECORD}" shipped
        DeleteINIStr "$INSTDIR\${RECORD}" install version
    ${EndIf}
    RMDir "$INSTDIR"
SectionEnd

; ---- what the sections' indices serve (after the sections) ---------------

Function ComponentsPre
    Call FindCatalogue
    ${If} $HasCatalogue == 1
        !insertmacro UnselectSection ${SecDemo}
        !insertmacro SetSectionFlag ${SecDemo} ${SF_RO}
        SectionSetText ${SecDemo} "$(SecDemoThere)"
    ${Else}
        !insertmacro ClearSectionFlag ${SecDemo} ${SF_RO}
        SectionSetText ${SecDemo} "$(SecDemo)"
    ${EndIf}
FunctionEnd

Function .onInit
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/NODEMO" $R1
    ${IfNot} ${Errors}
        !insertmacro UnselectSection ${SecDemo}
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/NODESKTOP" $R1
    ${IfNot} ${Errors}
        !insertmacro UnselectSection ${SecDesktop}
    ${EndIf}
    ; A silent install has no pages: the folder's checks come now.
    ${If} ${Silent}
        Call InstalledVersion
        ${If} $1 == 1
            SetErrorLevel 3
            Quit
        ${EndIf}
    ${EndIf}
FunctionEnd

Function un.onInit
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/REMOVEDATA" $R1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${UnSecData}
    ${EndIf}
FunctionEnd
