#!/usr/bin/env bash
# The release of the checkout's last commit, for download from URL (the folder that will hold
# the zip; it names the version, e.g. https://github.com/OWNER/halvane/releases/download/v1.0.0):
#   DIR/Halvane-VERSION-x64.zip    Halvane.exe, LICENSE and README.txt
#   DIR/SHA256SUMS                 its checksum
#   DIR/winget/manifests/...       the winget manifest set
#   DIR/scoop/halvane.json         the Scoop manifest
# DIR is dist unless -o says otherwise. Halvane.exe is the windows preset's build of the commit,
# the same bytes as any other build of it; the zip is the same bytes too.
# Signing: HALVANE_SIGN_CERT (certificate, PEM, chain allowed) and HALVANE_SIGN_KEY (its private
# key, PEM) sign Halvane.exe with osslsigncode before packing; the signature is verified against
# HALVANE_SIGN_CAFILE (the system's trusted roots by default); HALVANE_SIGN_TIMESTAMP names a
# timestamp server, so the signature outlives the certificate. Without them the release is unsigned
# and says so.
set -euo pipefail

usage() { echo "usage: tools/release.sh [-o DIR] URL" >&2; exit 2; }
fail() { echo "release: $*" >&2; exit 1; }

out=dist
while getopts o: opt; do
  case $opt in o) out=$OPTARG ;; *) usage ;; esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || usage
url=${1%/}
cd "$(dirname "$0")/.."
root=$PWD
[[ $out = /* ]] || out=$root/$out

commit=$(git rev-parse HEAD)
version=$(git show "$commit:res/version.h" |
  sed -n 's/^#define HALVANE_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9][0-9]*\)$/\2/p' | paste -sd.)
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "no version in res/version.h"
[[ $url =~ ^https://[^/]+/.*$version ]] ||
  fail "URL must be https:// and name the version $version (package managers find updates by it)"
signing=no
if [ -n "${HALVANE_SIGN_CERT:-}" ] || [ -n "${HALVANE_SIGN_KEY:-}" ]; then
  if [ ! -f "${HALVANE_SIGN_CERT:-}" ] || [ ! -f "${HALVANE_SIGN_KEY:-}" ]; then
    fail "HALVANE_SIGN_CERT and HALVANE_SIGN_KEY must both name files"
  fi
  signing=yes
fi

tools/install_deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

git archive --prefix=src/ "$commit" | tar -x -C "$work"
(cd "$work/src" && cmake --preset windows >/dev/null && cmake --build --preset windows >/dev/null)
stage=$work/stage
mkdir "$stage"
cp "$work/src/build/windows/Halvane.exe" "$stage/"

sign_exe() {
  local args=(sign -certs "$HALVANE_SIGN_CERT" -key "$HALVANE_SIGN_KEY" -h sha256 -n Halvane
              -in "$stage/Halvane.exe" -out "$work/signed.exe")
  [ -z "${HALVANE_SIGN_TIMESTAMP:-}" ] || args+=(-ts "$HALVANE_SIGN_TIMESTAMP")
  osslsigncode "${args[@]}" >/dev/null || fail "osslsigncode could not sign Halvane.exe"
  local check=(verify -in "$work/signed.exe")
  [ -z "${HALVANE_SIGN_CAFILE:-}" ] || check+=(-CAfile "$HALVANE_SIGN_CAFILE")
  osslsigncode "${check[@]}" >"$work/verify.txt" 2>&1 ||
    { cat "$work/verify.txt" >&2; fail "the signature of Halvane.exe does not verify"; }
  mv "$work/signed.exe" "$stage/Halvane.exe"
}

if [ $signing = yes ]; then
  sign_exe
  signer=$(openssl x509 -in "$HALVANE_SIGN_CERT" -noout -subject -nameopt RFC2253 | sed 's/^subject=//')
  signature="Halvane.exe carries an Authenticode signature of
      $signer
  Windows shows it in the file's Properties, under Digital Signatures."
else
  signature="This Halvane.exe is not signed, so Windows may warn that its publisher is
  unknown. Check the zip against SHA256SUMS from the release page first."
fi

# Text files in Windows line ends; dates and modes fixed, so the zip is the same bytes again.
sed 's/$/\r/' "$work/src/LICENSE" >"$stage/LICENSE"
# The user's part of README.md, as plain text (tools/release/readme_text.py).
VERSION=$version SIGNATURE=$signature python3 "$work/src/tools/release/readme_text.py" \
  "$work/src/README.md" "$work/src/tools/release/README.txt" >"$stage/README.txt"
epoch=$(git log -1 --format=%ct "$commit")
chmod 644 "$stage"/*
touch -d "@$epoch" "$stage"/*
zip_name=Halvane-$version-x64.zip
(cd "$stage" && TZ=UTC zip -X -D -q "$work/$zip_name" Halvane.exe LICENSE README.txt)

mkdir -p "$out"
rm -rf "$out/winget" "$out/scoop" "$out/SHA256SUMS" "$out"/Halvane-*-x64.zip
mv "$work/$zip_name" "$out/"
(cd "$out" && sha256sum "$zip_name" >SHA256SUMS)
python3 tools/release/manifests.py "$out/$zip_name" "$version" "$url" \
  "$(date -u -d "@$epoch" +%F)" "$out"

echo "Halvane $version from commit $commit"
[ -z "$(git status --porcelain)" ] || echo "  (uncommitted changes of the checkout are not in it)"
echo "  $out/$zip_name"
echo "  sha256 $(cut -d' ' -f1 "$out/SHA256SUMS")"
if [ $signing = yes ]; then echo "  signed by $signer"; else echo "  unsigned"; fi
