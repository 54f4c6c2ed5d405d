# The status pop-up (qocedarsd.exe in the system directory) for three printer states written into the
# user's status file as the monitor writes them: a paper jam, printing with low toner, off line.
statuspopup_exe="$WINEPREFIX/drive_c/windows/system32/qocedarsd.exe"
if [ -f "$statuspopup_exe" ] && statuspopup_appdata="$(qo_appdata_path)"; then
    python3 - "$statuspopup_appdata" <<'EOF_INI'
import os
import sys
# The folders as Windows sees them: their case may already be another program's.
folder = sys.argv[1]
for part in ("Quorel", "qocedar"):
    found = [n for n in os.listdir(folder) if n.lower() == part.lower()] if os.path.isdir(folder) else []
    folder = os.path.join(folder, found[0] if found else part)
    os.makedirs(folder, exist_ok=True)
states = {
    "Quorel CedarFX Series PCL6": (4, 2, 37, 0),
    "Cedar Office 2F": (128, 132, 12, 1),
    "Cedar Lab": (126, 0, 0, 0),
}
lines = []
for printer, (status, code, remain, low) in states.items():
    lines += ["[%s]" % printer, "Status=%d" % status, "ValueCode=%d" % code, "TonerRemain=%d" % remain,
              "TonerLow=%d" % low, "RunMode=0", "ShowDlgAgain=0", ""]
with open(os.path.join(folder, "qocedarsm.dat"), "wb") as f:
    f.write("\r\n".join(lines).encode("utf-16"))
EOF_INI
    statuspopup_shot() {  # NAME PRINTER
        wine "$statuspopup_exe" "$2" >/dev/null 2>&1 </dev/null &
        statuspopup_pid=$!
        statuspopup_i=0
        while ! xdotool search --name "^$2 - Printer Status\$" >/dev/null 2>&1 && [ $statuspopup_i -lt 200 ]; do
            sleep 0.1; statuspopup_i=$((statuspopup_i + 1))
        done
        sleep 2
        qo_shot "$1"
        kill "$statuspopup_pid" 2>/dev/null || true
        wait "$statuspopup_pid" 2>/dev/null || true
    }
    statuspopup_shot qocedarsd-paperjam "Quorel CedarFX Series PCL6"
    statuspopup_shot qocedarsd-printing-tonerlow "Cedar Office 2F"
    statuspopup_shot qocedarsd-offline "Cedar Lab"
fi
