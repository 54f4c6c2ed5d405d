# The fax address book reading the phone book from a device (the device simulator on a loopback address):
# the progress box while the device answers slowly, then the phone book read from it. English texts.
addrlink_host="$build/tests/FaxSrc/FaxAddress/faxaddr_showread.exe.so"
if [ -f "$addrlink_host" ]; then
    addrlink_dir="$(mktemp -d)"
    addrlink_addr=127.0.0.177
    cat > "$addrlink_dir/book.json" <<'BOOK'
{"entries": [{"number": 1, "name": "Head office", "fax": "+86-21-5550-0101"},
             {"number": 2, "name": "Sales", "fax": "+86-21-5550-0102"},
             {"number": 3, "name": "Support", "fax": "+86-21-5550-0103"},
             {"number": 7, "name": "Alice Chen", "fax": "+86-10-5550-1001"},
             {"number": 12, "name": "Bob Miller", "fax": "+1-555-0142"}],
 "groups": [{"number": 1, "name": "Branches", "members": [1, 3]},
            {"number": 2, "name": "Customers", "members": [7, 12]}]}
BOOK
    /usr/bin/python3 "$root/tools/devicesim/devicesim.py" --address "$addrlink_addr" --usb-port 0 \
        --record "$addrlink_dir" --phonebook "$addrlink_dir/book.json" --delay 4000 \
        --ready-file "$addrlink_dir/ready" >/dev/null 2>&1 &
    addrlink_sim=$!
    addrlink_i=0
    while [ ! -f "$addrlink_dir/ready" ] && [ $addrlink_i -lt 100 ]; do sleep 0.1; addrlink_i=$((addrlink_i + 1)); done
    wine "$addrlink_host" "$addrlink_addr" "$build/stage/qocedarfaxaddrenus.dll" >/dev/null 2>&1 </dev/null &
    addrlink_pid=$!
    addrlink_i=0
    while ! xdotool search --name "^Read\$" >/dev/null 2>&1 && [ $addrlink_i -lt 300 ]; do
        sleep 0.1; addrlink_i=$((addrlink_i + 1))
    done
    sleep 1.5
    qo_shot qocedarfaxaddr-device-reading
    addrlink_i=0
    while xdotool search --name "^Read\$" >/dev/null 2>&1 && [ $addrlink_i -lt 150 ]; do
        sleep 0.1; addrlink_i=$((addrlink_i + 1))
    done
    sleep 1
    qo_shot qocedarfaxaddr-device-read
    kill "$addrlink_pid" "$addrlink_sim" 2>/dev/null || true
    wait "$addrlink_pid" "$addrlink_sim" 2>/dev/null || true
    rm -rf "$addrlink_dir"
fi
