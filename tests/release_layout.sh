# release_layout WORK BIN: the built DLL, its companion and the stand-in
# configurator from BIN, the NSIS include and the examples, laid out under
# WORK/release as the zip has them, so the examples' default paths find
# them. Uses the caller's $top (the source tree).
release_layout() {
    mkdir -p "$1/release/bin" "$1/release/nsis" "$1/release/msi" "$1/release/tools"
    cp "$2/VTLSetup.dll" "$2/VTLSilent.dll" "$1/release/bin/"
    cp "$2/VTLDBConfig.exe" "$1/release/tools/"
    cp "$top/nsis/VTLSetup.nsh" "$top/nsis/VTLSetupReasons.nsh" "$1/release/nsis/"
    cp -R "$top/examples" "$1/release/"
}
