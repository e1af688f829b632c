#!/bin/sh
# Signs Windows images in place with Authenticode SHA-256. osslsigncode reads
# the password from its file itself, so it is on no command line and in no
# output. A time stamp is asked of SIGN_TIMESTAMP_URL only when that is set.
# usage: sign.sh PFX PASSWORD_FILE IMAGE...
set -eu
pfx=$1
password_file=$2
shift 2
for f in "$pfx" "$password_file"; do
    [ -r "$f" ] || { echo "sign: cannot read $f" >&2; exit 1; }
done
for image in "$@"; do
    rm -f "$image.signed"
    osslsigncode sign -pkcs12 "$pfx" -readpass "$password_file" -h sha256 \
        ${SIGN_TIMESTAMP_URL:+-ts "$SIGN_TIMESTAMP_URL"} -in "$image" -out "$image.signed" >/dev/null
    mv "$image.signed" "$image"
    echo "signed $(basename "$image")"
done
