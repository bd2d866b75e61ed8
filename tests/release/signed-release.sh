#!/usr/bin/env bash
# The release signed as scripts/build signs it, with a throwaway root, code-signing certificate and
# time-stamping authority of this test's own: every shipped program of both Windows trees, the
# converter inside the payload and the uninstaller that an installation under Wine leaves in the
# program folder verify against that root (two signatures, SHA-1 and SHA-256, each time-stamped);
# a changed byte, in the program or in the payload's archive, and a stranger's root do not.
#   signed-release.sh SOURCE_DIR PACKER     (in a Wine prefix: scripts/wine-prefix, or ./test)
set -euo pipefail
source_dir=$1 packer=$2
: "${WINEPREFIX:?run in a Wine prefix}"
work=$(mktemp -d /tmp/quorlane-signed.XXXXXX)
tsa_pid=""
cleanup() {
  [ -z "$tsa_pid" ] || kill "$tsa_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "signed-release: $*" >&2; exit 1; }

# The authorities: a root, a signer and a time-stamping authority under it, and a stranger's root.
pki=$work/pki
mkdir -p "$pki"
cd "$pki"
quiet() { "$@" >/dev/null 2>&1 || { "$@"; fail "failed: $*"; }; }
root() {  # name subject
  quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 2 -subj "$2" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
}
issued() {  # name subject extended-key-usage
  quiet openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$2"
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' "$3" >"$1.ext"
  quiet openssl x509 -req -in "$1.csr" -CA root.pem -CAkey root.key -CAcreateserial -out "$1.pem" -days 2 -extfile "$1.ext"
}
root root "/CN=Quorlane Test Root"
root stranger "/CN=Somebody Else's Root"
issued signer "/CN=Zembrook Test Signer/O=Zembrook" codeSigning
issued tsa "/CN=Zembrook Test Time Stamps/O=Zembrook" critical,timeStamping
export password="a test's own pass phrase"
quiet openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile root.pem -out signer.pfx -passout env:password
cat >tsa.cnf <<CNF
[ tsa ]
default_tsa = test_tsa
[ test_tsa ]
serial = $pki/tsa.serial
signer_cert = $pki/tsa.pem
certs = $pki/root.pem
signer_key = $pki/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.99999.1
digests = sha1, sha256
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha1
CNF
echo 01 >tsa.serial
"$source_dir/tests/release/time-stamp-server.py" "$pki/tsa.cnf" "$pki/tsa.port" 900 &
tsa_pid=$!
for _ in $(seq 100); do [ -s tsa.port ] && break; sleep 0.1; done
[ -s tsa.port ] || fail "the time-stamping server did not start"
cd "$source_dir"

# Both Windows trees, built and signed as a release is; the native tree's packer is borrowed.
mkdir -p "$work/build/linux/tools"
ln -s "$(realpath "$packer")" "$work/build/linux/tools/payload_pack"
QUORLANE_SIGN_PFX=$pki/signer.pfx QUORLANE_SIGN_PASSWORD=$password \
  QUORLANE_SIGN_TIMESTAMP="http://127.0.0.1:$(cat "$pki/tsa.port")/" \
  BUILD_ROOT=$work/build DIST_ROOT=$work/dist BUILD_TARGETS="Tamberly quorlane-cli" \
  scripts/build win64 win32 | tee "$work/build.out"
grep -q "^build: signing the Windows programs with " "$work/build.out" || fail "the build did not say that it signs"

verify() {  # file [root]: osslsigncode's verdict, its output kept in $work/verify.out
  osslsigncode verify -CAfile "$pki/${2:-root}.pem" -TSA-CAfile "$pki/root.pem" -in "$1" >"$work/verify.out" 2>&1
}
verified() {  # file what
  verify "$1" || { cat "$work/verify.out"; fail "$2 does not verify"; }
  grep -q "^Number of verified signatures: 2$" "$work/verify.out" || fail "$2: not two verified signatures"
  for digest in SHA1 SHA256; do
    grep -Eq "^Message digest algorithm *: $digest *$" "$work/verify.out" || fail "$2: no $digest signature"
  done
  # osslsigncode 2.5 (Debian 12) says "Timestamp Server Signature verification: ok", later ones
  # "Timestamp verified using:", once for each signature.
  [ "$(grep -Ec "^(Timestamp verified using:|Timestamp Server Signature verification: ok)" "$work/verify.out")" = 2 ] || { cat "$work/verify.out"; fail "$2: not both signatures time-stamped"; }
  echo "verified: $2"
}
for arch in win32 win64; do
  for program in Quorlane.exe quorlane-cli.exe ARXIV.EXE Tamberly.exe; do
    verified "$work/dist/$arch/$program" "$arch/$program"
  done
  unzip -p "$work/dist/$arch/ARXIV.EXE" Quorlane.exe >"$work/payload-$arch-Quorlane.exe"
  cmp -s "$work/payload-$arch-Quorlane.exe" "$work/dist/$arch/Quorlane.exe" || fail "$arch: the payload's converter is not the signed one"
  verified "$work/payload-$arch-Quorlane.exe" "$arch/ARXIV.EXE's Quorlane.exe"
done

# What must not verify: a byte changed in the program, one in the payload's archive (the part
# after the program's sections), and the right file against somebody else's root.
changed() {  # file offset-from-end
  local copy=$work/changed.exe size
  cp "$1" "$copy"
  size=$(stat -c %s "$copy")
  local at=$((size - $2)) byte
  byte=$(od -An -tu1 -j "$at" -N1 "$copy" | tr -d ' ')
  printf "\\$(printf '%03o' $(((byte + 1) % 256)))" | dd of="$copy" bs=1 seek="$at" conv=notrunc status=none
  echo "$copy"
}
! verify "$(changed "$work/dist/win32/Tamberly.exe" 600000)" || fail "Tamberly.exe with a changed byte verifies"
! verify "$(changed "$work/dist/win32/ARXIV.EXE" 30000)" || fail "ARXIV.EXE with a changed byte in its archive verifies"
! verify "$work/dist/win32/Tamberly.exe" stranger || fail "Tamberly.exe verifies against a stranger's root"
echo "refused: a changed program, a changed archive, a stranger's root"

# The signed installer installs under Wine (its payload unpacks though it ends in a signature),
# and what it leaves in the program folder verifies.
folder='C:\Signed Quorlane'
installed="$WINEPREFIX/drive_c/Signed Quorlane"
tamberly=$work/dist/win64/Tamberly.exe
"$source_dir/scripts/wine-run" "$tamberly" /S "/D=$folder" || fail "the signed installer ended with $?"
trap '"$source_dir/scripts/wine-run" "$tamberly" /S /remove || true; cleanup' EXIT
verified "$installed/Tamberly.exe" "the uninstaller in the program folder"
cmp -s "$installed/Tamberly.exe" "$tamberly" || fail "the uninstaller is not the signed installer"
verified "$installed/Quorlane.exe" "the installed Quorlane.exe"
"$source_dir/scripts/wine-run" "$tamberly" /S /remove || fail "the removal ended with $?"
trap cleanup EXIT
[ ! -e "$installed" ] || fail "the removal left $installed"
echo "signed-release: passed"
