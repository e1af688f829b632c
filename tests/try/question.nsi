; A program that asks a question: a Yes/No box, whose answer is its exit
; code (Yes 6, No 7), after it wrote the folder it was given (/D=) to
; instdir.txt beside itself in UTF-16. No pages, nothing installed.
Unicode true
Name "Question"
OutFile "${OUTFILE}"
InstallDir "C:\Default folder"
RequestExecutionLevel user
SilentInstall silent

Section
  FileOpen $0 "$EXEDIR\instdir.txt" w
  FileWriteUTF16LE $0 "$INSTDIR"
  FileClose $0
  MessageBox MB_YESNO|MB_ICONQUESTION "Go on with the question?" IDYES yes
  SetErrorLevel 7
  Goto done
yes:
  SetErrorLevel 6
done:
SectionEnd
