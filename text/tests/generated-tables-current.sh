#!/usr/bin/env bash
# generated-tables-current.sh ROOT: the committed tables that scripts make from Debian's packages
# are what those scripts make of this machine's packages: text/CodePageTables.cpp from glibc's
# character maps (locales), text/DetectionTable.cpp from fortunes-ru. And the code pages' maps
# agree with Python's own codecs, a second source for the same pages, but for the two places where
# glibc follows Apple's earlier MacCyrillic (A2 ¢ rather than Ґ, FF ¤ rather than €).
set -euo pipefail
root=$1
made=$(mktemp -d)
trap 'rm -rf "$made"' EXIT
status=0
for pair in make-code-page-tables:CodePageTables.cpp make-detection-table:DetectionTable.cpp; do
  script=${pair%%:*} table=${pair#*:}
  "$root/scripts/$script" "$made/$table"
  if ! diff -u "$root/text/$table" "$made/$table" >&2; then
    echo "FAIL: text/$table is not what scripts/$script makes (difference above); run the script" \
         "and commit its table, never edit the table by hand" >&2
    status=1
  fi
done
python3 - "$root/text/CodePageTables.cpp" <<'PY' || status=1
import re, sys
text = open(sys.argv[1]).read()
codecs = {"kKoi8R": "koi8_r", "kCp866": "cp866", "kMacCyrillic": "mac_cyrillic", "kIso8859_5": "iso8859_5"}
known = {("kMacCyrillic", 0xA2): 0xA2, ("kMacCyrillic", 0xFF): 0xA4}
bad = 0
for name, body in re.findall(r"const char16_t (\w+)\[128\] = \{(.*?)\};", text, re.S):
    codes = [int(x, 16) for x in re.findall(r"0x([0-9A-F]{4})", re.sub(r"//.*", "", body))]
    assert len(codes) == 128, name
    for byte, code in zip(range(0x80, 0x100), codes):
        python = ord(bytes([byte]).decode(codecs[name]))
        if code != python and known.get((name, byte)) != code:
            print("FAIL: %s %02X is U+%04X, Python's %s says U+%04X" % (name, byte, code, codecs[name], python), file=sys.stderr)
            bad += 1
    del codecs[name]
if codecs:
    print("FAIL: no table for %s" % ", ".join(codecs), file=sys.stderr)
    bad += 1
sys.exit(1 if bad else 0)
PY
exit $status
