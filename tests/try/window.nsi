; A program with a window of its own and no question: its one page runs an
; empty section and closes by itself. The first window of a fresh Wine
; session: Wine starts its desktop for it.
Unicode true
Name "Window"
OutFile "${OUTFILE}"
RequestExecutionLevel user
AutoCloseWindow true
Page instfiles
Section
SectionEnd
