#!/bin/sh
# Checks the shipped fax UI configuration with xmllint: its structure against the schema, then the lists
# and defaults the fax components rely on.
set -e
xml="$1/FaxSrc/FaxUI/qocedarfaxuicfg.xml"
xmllint --noout --schema "$1/tests/FaxSrc/FaxUI/qocedarfaxuicfg.xsd" "$xml"
q() { xmllint --xpath "$1" "$xml"; }
base=/TAVRO_QUOREL/PRINTER_DRIVER/UI/PrinterFeatures/FeatureList
check() {
    got="$(q "$1")"
    [ "$got" = "$2" ] || { echo "FAIL: $1 gave '$got', expected '$2'" >&2; exit 1; }
}
check "concat($base/Paper/*[1]/@paperNum,',',$base/Paper/*[2]/@paperNum,',',$base/Paper/*[3]/@paperNum)" "9,1,5"
check "count($base/Paper/*)" "3"
check "concat($base/Paper/*[1]/@width,'x',$base/Paper/*[1]/@height)" "4960x7016"
check "count($base/Resolution/*)" "4"
res=""
for i in 1 2 3 4; do res="$res$(q "concat($base/Resolution/*[$i]/@width,'x',$base/Resolution/*[$i]/@height)") "; done
[ "$res" = "200x100 200x200 200x400 300x300 " ] || { echo "FAIL: resolutions $res" >&2; exit 1; }
check "string($base/Resolution/@defIndex)" "1"
check "string($base/Orientation/@defIndex)" "1"
echo "configuration ok"
