# The fax printer's pages: the fax settings page of its printing preferences and the About page of its
# printer properties, shown by tools/sheethost as the spooler's property-sheet service would.
faxui_host="$build/tools/sheethost/sheethost.exe.so"
faxui_sheet() {  # NAME WINDOW-TITLE KEYS [--device]
    faxui_name="$1"; faxui_title="$2"; faxui_keys="$3"; shift 3
    LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 wine "$faxui_host" "$@" "Quorel CedarFX Fax" >/dev/null 2>&1 </dev/null &
    faxui_pid=$!
    faxui_i=0
    while ! xdotool search --name "^$faxui_title\$" >/dev/null 2>&1 && [ $faxui_i -lt 200 ]; do
        sleep 0.1; faxui_i=$((faxui_i + 1))
    done
    sleep 1
    if [ -n "$faxui_keys" ]; then
        xdotool search --name "^$faxui_title\$" windowactivate --sync >/dev/null 2>&1 || true
        # shellcheck disable=SC2086
        xdotool key --delay 200 $faxui_keys >/dev/null 2>&1 || true
        sleep 1
    fi
    qo_shot "$faxui_name"
    wine taskkill /im sheethost.exe >/dev/null 2>&1 || true
    wait $faxui_pid 2>/dev/null || true
}
if [ -f "$faxui_host" ]; then
    faxui_sheet qocedarfaxui-settings "Quorel CedarFX Fax Printing Preferences" ""
    # The user picks Legal, landscape and 300 x 300 dpi with the keyboard.
    faxui_sheet qocedarfaxui-settings-changed "Quorel CedarFX Fax Printing Preferences" "End Tab Down Tab End"
    faxui_sheet qocedarfaxui-about "Quorel CedarFX Fax Properties" "" --device
fi
