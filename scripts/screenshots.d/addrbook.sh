# The fax address book (built-in Simplified Chinese texts): the main dialog with the phone book hidden and
# shown, the entry dialog and the group dialog, on a sample phone book shown by faxaddr_showdialogs.
addrbook_host="$build/tests/FaxSrc/FaxAddress/faxaddr_showdialogs.exe.so"
addrbook_shot() {  # NAME WHAT WINDOW-TITLE
    wine "$addrbook_host" "$2" >/dev/null 2>&1 </dev/null &
    addrbook_pid=$!
    addrbook_i=0
    while ! xdotool search --name "^$3\$" >/dev/null 2>&1 && [ $addrbook_i -lt 300 ]; do
        sleep 0.1; addrbook_i=$((addrbook_i + 1))
    done
    sleep 2
    qo_shot "$1"
    kill "$addrbook_pid" 2>/dev/null || true
    wait "$addrbook_pid" 2>/dev/null || true
}
if [ -f "$addrbook_host" ]; then
    addrbook_shot qocedarfaxaddr-main-compact compact "发送传真"
    addrbook_shot qocedarfaxaddr-main-full full "发送传真"
    addrbook_shot qocedarfaxaddr-entry entry "修改"
    addrbook_shot qocedarfaxaddr-group group "修改"
fi
