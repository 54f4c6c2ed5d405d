# The fax address book's cover page settings dialog with its live preview (English texts from the English
# resource library), shown by faxaddr_showcover with sample settings: a standard English cover and a
# business Arabic one.
cover_host="$build/tests/FaxSrc/FaxAddress/faxaddr_showcover.exe.so"
cover_shot() {  # NAME STYLE LANGUAGE
    wine "$cover_host" "$2" "$3" "$build/stage/qocedarfaxaddrenus.dll" >/dev/null 2>&1 </dev/null &
    cover_pid=$!
    cover_i=0
    while ! xdotool search --name "^Cover Page\$" >/dev/null 2>&1 && [ $cover_i -lt 300 ]; do
        sleep 0.1; cover_i=$((cover_i + 1))
    done
    sleep 3
    # The dialog opens maximised: the whole of its window, cut to the screen.
    qo_shot_window "$1" "$(xdotool search --name "^Cover Page\$" | head -n1)"
    kill "$cover_pid" 2>/dev/null || true
    wait "$cover_pid" 2>/dev/null || true
}
if [ -f "$cover_host" ]; then
    cover_shot qocedarfaxaddr-cover-settings 14 5
    cover_shot qocedarfaxaddr-cover-settings-ar 16 13
fi
