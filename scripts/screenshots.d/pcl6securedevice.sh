# The PCL6 printer's Secure print page (printing preferences), its device settings page (printer properties)
# and the font substitution dialog, shown by tools/sheethost; the device answers through the simulator on
# USB001. English, and Arabic in the Arabic prefix, made on an Arabic system, where the installer chose the
# Arabic library (Wine's sheet buttons in Arabic, its frame right to left).
sd_host="$build/tools/sheethost/sheethost.exe.so"
sd_printer="Quorel CedarFX Series PCL6"
sd_rec="$build/screenshot-pcl6securedevice"

sd_wait() {  # waits until the printer's sheet is up: its caption holds the printer's name in either language
    sd_i=0
    while ! xdotool search --name "$sd_printer" >/dev/null 2>&1 && [ $sd_i -lt 300 ]; do
        sleep 0.1; sd_i=$((sd_i + 1))
    done
    sleep 1
}
sd_start() {  # sheethost arguments
    wine "$sd_host" "$@" "$sd_printer" >/dev/null 2>&1 </dev/null &
    sd_pid=$!
}
sd_end() {
    wine taskkill /im sheethost.exe >/dev/null 2>&1 || true
    wait $sd_pid 2>/dev/null || true
}
sd_sim() {  # STATUS-HEX: the device simulator on the PCL6 printer's USB port
    rm -rf "$sd_rec" && mkdir -p "$sd_rec"
    python3 "$root/tools/devicesim/devicesim.py" --address 127.0.0.1 --record "$sd_rec" --ready-file "$sd_rec/ready" \
        --status-block "$1" >/dev/null 2>&1 </dev/null &
    sd_simpid=$!
    sd_i=0
    while [ ! -f "$sd_rec/ready" ] && [ $sd_i -lt 100 ]; do sleep 0.1; sd_i=$((sd_i + 1)); done
}
sd_sim_end() {
    kill $sd_simpid 2>/dev/null || true
    wait $sd_simpid 2>/dev/null || true
}
sd_ready="01$(printf '%0118d' 0)"
sd_busy="05$(printf '%0118d' 0)"

sd_secure() {  # NAME: the Secure print page with a PIN and the job data typed in
    sd_start
    sd_wait
    wine "$build/tests/pdl/ui/pcl6securedeviceshots.exe.so" secure "$sd_printer" >/dev/null 2>&1 </dev/null || true
    sleep 1
    qo_shot "$1"
    sd_end
}
sd_device() {  # NAME [dialog|busy]: the page, the font substitution dialog over it, or the busy message
    sd_start --device
    sd_wait
    case "$2" in
    dialog)
        wine "$build/tests/pdl/ui/pcl6securedeviceshots.exe.so" fonts "$sd_printer" >/dev/null 2>&1 </dev/null &
        sleep 6 ;;
    busy)
        wine "$build/tests/pdl/ui/pcl6securedeviceshots.exe.so" sleep "$sd_printer" >/dev/null 2>&1 </dev/null &
        sleep 6 ;;
    esac
    qo_shot "$1"
    sd_end
}

if [ -f "$sd_host" ] && [ -f "$build/tests/pdl/ui/pcl6securedeviceshots.exe.so" ]; then
    for lang in en ar; do
        sd_suffix=""
        if [ $lang = ar ]; then
            qo_arabic
            sd_suffix="-ar"
        fi
        # Fonts of the Fonts folder for the substitution table, and no table of the user's yet.
        sd_fonts="$WINEPREFIX/drive_c/windows/Fonts"
        mkdir -p "$sd_fonts"
        for f in DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSerif.ttf DejaVuSansMono.ttf; do
            cp /usr/share/fonts/truetype/dejavu/$f "$sd_fonts/" 2>/dev/null || true
        done
        find "$WINEPREFIX/drive_c/users" -name qoalderfont.dat -delete 2>/dev/null || true
        sd_secure "pcl6ui-secureprint$sd_suffix"
        sd_sim "$sd_ready"
        sd_device "pcl6ui-devicesettings$sd_suffix"
        sd_device "pcl6ui-fontsub$sd_suffix" dialog
        if [ $lang = en ]; then
            sd_sim_end
            sd_sim "$sd_busy"
            sd_device pcl6ui-devicesettings-busy busy
            # A printer on a network port: only the driver's name, version and the font substitution button.
            wine "$build/tests/pdl/ui/pcl6securedeviceshots.exe.so" port "$sd_printer" "IP_127.0.0.1" >/dev/null 2>&1 </dev/null || true
            sd_device pcl6ui-devicesettings-network
            wine "$build/tests/pdl/ui/pcl6securedeviceshots.exe.so" port "$sd_printer" "USB001" >/dev/null 2>&1 </dev/null || true
        fi
        sd_sim_end
        rm -f "$sd_fonts"/DejaVu*.ttf
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
    done
    qo_english
    rm -rf "$sd_rec"
fi
