# The PCL6 printer's Secure print page (printing preferences), its device settings page (printer properties)
# and the font substitution dialog, shown by tools/sheethost; the device answers through the simulator on
# USB001. English, and Arabic in the Arabic prefix, made on an Arabic system, where the installer chose the
# Arabic library (Wine's sheet buttons in Arabic, its frame right to left).
p3_host="$build/tools/sheethost/sheethost.exe.so"
p3_printer="Quorel CedarFX Series PCL6"
p3_rec="$build/screenshot-pcl6p3"

p3_wait() {  # TITLE: waits until a window of that title is up
    p3_i=0
    while ! xdotool search --name "^$1\$" >/dev/null 2>&1 && [ $p3_i -lt 300 ]; do
        sleep 0.1; p3_i=$((p3_i + 1))
    done
    sleep 1
}
p3_start() {  # sheethost arguments
    wine "$p3_host" "$@" "$p3_printer" >/dev/null 2>&1 </dev/null &
    p3_pid=$!
}
p3_end() {
    wine taskkill /im sheethost.exe >/dev/null 2>&1 || true
    wait $p3_pid 2>/dev/null || true
}
p3_sim() {  # STATUS-HEX: the device simulator on the PCL6 printer's USB port
    rm -rf "$p3_rec" && mkdir -p "$p3_rec"
    python3 "$root/tools/devicesim/devicesim.py" --address 127.0.0.1 --record "$p3_rec" --ready-file "$p3_rec/ready" \
        --status-block "$1" >/dev/null 2>&1 </dev/null &
    p3_simpid=$!
    p3_i=0
    while [ ! -f "$p3_rec/ready" ] && [ $p3_i -lt 100 ]; do sleep 0.1; p3_i=$((p3_i + 1)); done
}
p3_sim_end() {
    kill $p3_simpid 2>/dev/null || true
    wait $p3_simpid 2>/dev/null || true
}
p3_ready="01$(printf '%0118d' 0)"
p3_busy="05$(printf '%0118d' 0)"

p3_secure() {  # NAME: the Secure print page with a PIN and the job data typed in
    p3_start
    p3_wait "$p3_printer Printing Preferences"
    wine "$build/tests/pdl/ui/pcl6_p3shot.exe.so" secure "$p3_printer Printing Preferences" >/dev/null 2>&1 </dev/null || true
    sleep 1
    qo_shot "$1"
    p3_end
}
p3_device() {  # NAME [dialog|busy]: the page, the font substitution dialog over it, or the busy message
    p3_start --device
    p3_wait "$p3_printer Properties"
    case "$2" in
    dialog)
        wine "$build/tests/pdl/ui/pcl6_p3shot.exe.so" fonts "$p3_printer Properties" >/dev/null 2>&1 </dev/null &
        sleep 6 ;;
    busy)
        wine "$build/tests/pdl/ui/pcl6_p3shot.exe.so" sleep "$p3_printer Properties" >/dev/null 2>&1 </dev/null &
        sleep 6 ;;
    esac
    qo_shot "$1"
    p3_end
}

if [ -f "$p3_host" ] && [ -f "$build/tests/pdl/ui/pcl6_p3shot.exe.so" ]; then
    for lang in en ar; do
        p3_suffix=""
        if [ $lang = ar ]; then
            qo_arabic
            p3_suffix="-ar"
        fi
        # Fonts of the Fonts folder for the substitution table, and no table of the user's yet.
        p3_fonts="$WINEPREFIX/drive_c/windows/Fonts"
        mkdir -p "$p3_fonts"
        for f in DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSerif.ttf DejaVuSansMono.ttf; do
            cp /usr/share/fonts/truetype/dejavu/$f "$p3_fonts/" 2>/dev/null || true
        done
        find "$WINEPREFIX/drive_c/users" -name qoalderfont.dat -delete 2>/dev/null || true
        p3_secure "pcl6ui-secureprint$p3_suffix"
        p3_sim "$p3_ready"
        p3_device "pcl6ui-devicesettings$p3_suffix"
        p3_device "pcl6ui-fontsub$p3_suffix" dialog
        if [ $lang = en ]; then
            p3_sim_end
            p3_sim "$p3_busy"
            p3_device pcl6ui-devicesettings-busy busy
            # A printer on a network port: only the driver's name, version and the font substitution button.
            wine "$build/tests/pdl/ui/pcl6_p3shot.exe.so" port "$p3_printer" "IP_127.0.0.1" >/dev/null 2>&1 </dev/null || true
            p3_device pcl6ui-devicesettings-network
            wine "$build/tests/pdl/ui/pcl6_p3shot.exe.so" port "$p3_printer" "USB001" >/dev/null 2>&1 </dev/null || true
        fi
        p3_sim_end
        rm -f "$p3_fonts"/DejaVu*.ttf
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
    done
    qo_english
    rm -rf "$p3_rec"
fi
