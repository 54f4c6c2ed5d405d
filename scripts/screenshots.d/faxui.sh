# The fax printer's pages: the fax settings page of its printing preferences and the About page of its
# printer properties, shown by tools/sheethost as the spooler's property-sheet service would.
faxui_host="$build/tools/sheethost/sheethost.exe.so"
faxui_sheet() {  # NAME WINDOW-TITLE [--device]
    faxui_name="$1"; faxui_title="$2"; shift 2
    LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 wine "$faxui_host" "$@" "Quorel CedarFX Fax" >/dev/null 2>&1 </dev/null &
    faxui_pid=$!
    faxui_i=0
    while ! xdotool search --name "^$faxui_title\$" >/dev/null 2>&1 && [ $faxui_i -lt 200 ]; do
        sleep 0.1; faxui_i=$((faxui_i + 1))
    done
    sleep 1
    qo_shot "$faxui_name"
    wine taskkill /im sheethost.exe >/dev/null 2>&1 || true
    wait $faxui_pid 2>/dev/null || true
}
if [ -f "$faxui_host" ]; then
    # The caption buttons need Marlett in the prefix's fonts.
    faxui_fonts="$WINEPREFIX/drive_c/windows/Fonts"
    : [ -f "$faxui_fonts/marlett.ttf" ] || cp /usr/share/wine/fonts/marlett.ttf "$faxui_fonts/" 2>/dev/null || true
    faxui_sheet qocedarfaxui-settings "Quorel CedarFX Fax Printing Preferences"
    faxui_sheet qocedarfaxui-about "Quorel CedarFX Fax Properties" --device
fi
