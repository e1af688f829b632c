#!/bin/sh
# Builds Vantelio.msi beside this script from the release layout: the site
# in ../site, ../../tools/VTLDBConfig.exe, ../../msi/VTLSetupCA.dll and the
# fragment ../../msi/VTLSetup.wxs. Needs wixl and msibuild (Debian: wixl,
# msitools).
#   VERSION=3.3.3 OUT=old.msi sh build.sh   another version, another file
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${OUT:-$here/Vantelio.msi}

# wixl takes source paths relative to the folder it runs in.
cd "$here"
wixl -a x86 -o "$out" -I ../../msi -D Version="${VERSION:-3.3.4}" -D Release=../.. \
    -D VTLSetupCA=../../msi/VTLSetupCA.dll Vantelio.wxs

# What wixl 0.101 writes otherwise than WiX v3 would, mended in the tables:
q() { msibuild "$out" -q "$1"; }
# Execute="rollback" comes out immediate (2049+64): the rollback type, 3393
# (DLL in Binary 1, return ignored 64, in the script 1024, rollback 256,
# no impersonation 2048).
for action in VTLClearProductInfo VTLConfigureRollback; do
    q "UPDATE CustomAction SET Type=3393 WHERE Action='$action'"
done
# The downgrade row lacks "minimum inclusive" (256): another build of the
# same version would install beside this one instead of being refused.
# Attributes is part of the row's key: the row is written anew.
property() { msiinfo export "$out" Property | tr -d '\r' | sed -n "s/^$1\t//p"; }
q "DELETE FROM Upgrade WHERE ActionProperty='WIX_DOWNGRADE_DETECTED'"
q "INSERT INTO Upgrade (UpgradeCode, VersionMin, Attributes, ActionProperty)
   VALUES ('$(property UpgradeCode)', '$(property ProductVersion)', 258, 'WIX_DOWNGRADE_DETECTED')"
# Secure="yes" is dropped: WEB_ACCOUNT given on msiexec's command line must
# reach the elevated part of the install.
secure=$(property SecureCustomProperties)
q "UPDATE Property SET Value='${secure:+$secure;}WEB_ACCOUNT' WHERE Property='SecureCustomProperties'"
# No RemoveFile element: what the stand-in configurator keeps beside
# itself goes on uninstall (InstallMode 2), by name (Wine's msiexec applies
# no wildcard there).
for name in VTLDBConfig.received VTLDBConfig.test; do
    q "INSERT INTO RemoveFile (FileKey, Component_, FileName, DirProperty, InstallMode)
       VALUES ('$name', 'Configurator', '$name', 'INSTALLDIR', 2)"
done
echo "$out"
