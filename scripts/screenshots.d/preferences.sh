# The printing preferences kept: for each printer, the user chooses A4 landscape in the printing preferences
# (handed to sheethost as the sheet's DEVMODE) and presses OK; the next sheet, opened without a DEVMODE,
# starts from them (the fax printer's settings page; the PCL6 printer's Paper and Layout pages).
prefs_host="$build/tools/sheethost/sheethost.exe.so"
prefs_dir="$build/preferences-shots"
prefs_wait() {  # TITLE: waits until a window of that title is up and has the keyboard
    prefs_i=0
    while ! xdotool search --name "^$1\$" >/dev/null 2>&1 && [ $prefs_i -lt 200 ]; do
        sleep 0.1; prefs_i=$((prefs_i + 1))
    done
    sleep 1
    xdotool search --name "^$1\$" windowactivate --sync >/dev/null 2>&1 || true
}
prefs_ok() {  # PRINTER [SHEETHOST OPTIONS]: shows the sheet and presses OK (Return)
    prefs_printer="$1"; shift
    wine "$prefs_host" "$@" "$prefs_printer" >/dev/null 2>&1 </dev/null &
    prefs_pid=$!
    prefs_wait "$prefs_printer Printing Preferences"
    xdotool key Return >/dev/null 2>&1 || true
    wait $prefs_pid 2>/dev/null || true
}
prefs_kept() {  # PRINTER [CLICK NAME]...: the next sheet, a picture after each click ("" for none)
    prefs_printer="$1"; shift
    wine reg delete 'HKCU\Printers\DevModePerUser' /v "$prefs_printer" /f >/dev/null 2>&1 || true
    rm -f "$prefs_dir/default.bin"
    prefs_name="$(qo_dos_path "$prefs_dir/default.bin")" || return 1
    prefs_ok "$prefs_printer" --devmode-out "$prefs_name"
    # A4 (9, 210 x 297 mm), landscape, in the DEVMODE the sheet returned.
    python3 - "$prefs_dir/default.bin" "$prefs_dir/a4-landscape.bin" <<'EOF_PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
size, extra = struct.unpack_from("<HH", data, 68)
record = data[-(size + extra):]
struct.pack_into("<hhhh", record, 76, 2, 9, 2970, 2100)
struct.pack_into("<I", record, 72, struct.unpack_from("<I", record, 72)[0] | 0x0F)
record[102:166] = "A4".encode("utf-16-le").ljust(64, b"\0")
open(sys.argv[2], "wb").write(record)
EOF_PY
    prefs_name="$(qo_dos_path "$prefs_dir/a4-landscape.bin")" || return 1
    prefs_ok "$prefs_printer" --devmode-in "$prefs_name"
    wine "$prefs_host" "$prefs_printer" >/dev/null 2>&1 </dev/null &
    prefs_pid=$!
    prefs_wait "$prefs_printer Printing Preferences"
    while [ $# -ge 2 ]; do
        if [ -n "$1" ]; then  # a click at X,Y of the sheet (a page's tab), the pointer parked again after it
            prefs_window="$(xdotool search --name "^$prefs_printer Printing Preferences\$" | head -1)"
            xdotool mousemove --window "$prefs_window" ${1%,*} ${1#*,} click 1 mousemove 0 1023 \
                >/dev/null 2>&1 || true
            sleep 1
        fi
        qo_shot "$2"
        shift 2
    done
    wine taskkill /im sheethost.exe >/dev/null 2>&1 || true
    wait $prefs_pid 2>/dev/null || true
    wine reg delete 'HKCU\Printers\DevModePerUser' /v "$prefs_printer" /f >/dev/null 2>&1 || true
}
if [ -f "$prefs_host" ]; then
    mkdir -p "$prefs_dir"
    prefs_kept "Quorel CedarFX Fax" "" qocedarfaxui-preferences-kept
    prefs_kept "Quorel CedarFX Series PCL6" "90,40" pcl6ui-preferences-kept-paper \
        "143,40" pcl6ui-preferences-kept-layout
    rm -rf "$prefs_dir"
fi
