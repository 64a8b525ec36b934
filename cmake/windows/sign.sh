#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Signs one Windows binary in place with osslsigncode (Authenticode, SHA-256): package.sh runs it
# on both programs, makensis on the uninstaller and the installer. The signing time is
# SOURCE_DATE_EPOCH, so that the same key signs the same bytes into the same signed file.
#   sign.sh FILE
# Environment: QUORVANE_SIGN_PKCS12 (the PKCS#12 file with the certificate and its key),
# QUORVANE_SIGN_PASSWORD_FILE (optional: the file that holds its password),
# QUORVANE_SIGN_TIMESTAMP_URL (optional: a time-stamp server), QUORVANE_SIGN_URL (the web
# address the signature names), SOURCE_DATE_EPOCH.
set -euo pipefail
file=$1
options=(-pkcs12 "$QUORVANE_SIGN_PKCS12" -h sha256 -n Quorvane -time "$SOURCE_DATE_EPOCH")
if [[ -n ${QUORVANE_SIGN_URL:-} ]]; then options+=(-i "$QUORVANE_SIGN_URL"); fi
if [[ -n ${QUORVANE_SIGN_PASSWORD_FILE:-} ]]; then
    options+=(-readpass "$QUORVANE_SIGN_PASSWORD_FILE")
fi
if [[ -n ${QUORVANE_SIGN_TIMESTAMP_URL:-} ]]; then
    options+=(-ts "$QUORVANE_SIGN_TIMESTAMP_URL")
fi
rm -f "$file.signed"
osslsigncode sign "${options[@]}" -in "$file" -out "$file.signed" >/dev/null ||
    { echo "sign: osslsigncode could not sign $file" >&2; exit 1; }
mv "$file.signed" "$file"
