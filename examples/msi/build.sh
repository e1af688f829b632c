#!/bin/sh
# Builds Vantelio.msi beside this script from the release layout: the site
# in ../site, ../../tools/VTLDBConfig.exe, ../../msi/VTLSetupCA.dll, the
# include ../../msi/VTLSetup.wxs and its fix-ups ../../msi/wixl-fixups.sh.
# Needs wixl, msibuild and msiinfo (Debian: wixl, msitools).
#   VERSION=3.3.3 OUT=old.msi sh build.sh   another version, another file
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${OUT:-$here/Vantelio.msi}

# wixl takes source paths relative to the folder it runs in: an absolute one
# fails with "Couldn't find file" although the file is there.
cd "$here"
wixl -a x86 -o "$out" -I ../../msi -D Version="${VERSION:-3.3.4}" -D Release=../.. \
    -D VTLSetupCA=../../msi/VTLSetupCA.dll Vantelio.wxs

# What wixl 0.101 writes otherwise than WiX v3 would, mended in the tables;
# each change is printed, and a row it expects but cannot find stops the build.
sh ../../msi/wixl-fixups.sh "$out"
echo "$out"
