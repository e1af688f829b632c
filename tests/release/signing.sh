#!/bin/sh
# The signing round trip with a throwaway certificate made here: the DLL is
# signed as make dist signs it, the signature verifies, the password shows up
# in no output, and the signed DLL still passes the export-table tests.
# usage: signing.sh DLL WIN32_TESTS WORKDIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$3
rm -rf "$work"
mkdir -p "$work"
cp "$1" "$work/unsigned.dll"
cp "$1" "$work/VTLSetup.dll"
cp "$2" "$work/win32_tests.exe"
cd "$work"
umask 077

openssl rand -hex 16 > password
openssl req -x509 -newkey rsa:2048 -sha256 -days 1 -subj "/CN=VTLSetup test signer" \
    -addext extendedKeyUsage=codeSigning -keyout key.pem -passout file:password -out cert.pem 2>/dev/null
# openssl reads two lines from one file named for both -passin and -passout.
cp password key.password
openssl pkcs12 -export -inkey key.pem -passin file:key.password -in cert.pem -passout file:password -out signer.pfx

SIGN_TIMESTAMP_URL= sh "$here/../../scripts/sign.sh" signer.pfx password VTLSetup.dll > sign.log 2>&1 \
    || { cat sign.log; exit 1; }
osslsigncode verify -CAfile cert.pem -in VTLSetup.dll > verify.log 2>&1 || { cat verify.log; exit 1; }
grep -q 'Message digest algorithm *: SHA256' verify.log || { echo "not signed with SHA-256"; exit 1; }
if grep -q -F -f password sign.log verify.log; then
    echo "the password appeared in the output"
    exit 1
fi
if cmp -s unsigned.dll VTLSetup.dll; then
    echo "the DLL was not changed by signing"
    exit 1
fi
echo "signed and verified: $(grep -m1 -i 'signature verification' verify.log || true)"

# The test program loads VTLSetup.dll from its own folder: the signed copy.
"$here/../../cmake/wine-run.sh" win32_tests.exe --gtest_color=no --gtest_brief=1 --gtest_filter='ExportTable.*'
cd /
rm -rf "$work"
