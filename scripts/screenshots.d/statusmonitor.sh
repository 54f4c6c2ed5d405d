# The status monitor's window with its printer list: the PCL6 printer on USB001 answers through the device
# simulator with a paper jam. The monitor starts hidden in the tray; qosm_post shows it as the tray menu does.
sm_dir="$WINEPREFIX/drive_c/windows/system32"
sm_post="$build/tests/statusmonitor/StatusMonitor/qosm_post.exe.so"
if [ -f "$sm_dir/qocedarsm.exe" ] && [ -f "$sm_post" ]; then
    sm_rec="$build/screenshot-statusmonitor"
    rm -rf "$sm_rec" && mkdir -p "$sm_rec"
    python3 "$root/tools/devicesim/devicesim.py" --address 127.0.0.1 --record "$sm_rec" --ready-file "$sm_rec/ready" \
        --status-block 050532000000000000000000000000000000000000000000000000000000000000000000fbffffff0000020000000000000000000000000000000000 \
        >/dev/null 2>&1 </dev/null &
    sm_sim=$!
    sm_i=0
    while [ ! -f "$sm_rec/ready" ] && [ $sm_i -lt 100 ]; do sleep 0.1; sm_i=$((sm_i + 1)); done
    LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 wine "$sm_dir/qocedarsm.exe" "Quorel CedarFX Series PCL6" \
        >/dev/null 2>&1 </dev/null &
    sm_pid=$!
    sleep 5
    wine "$sm_post" show >/dev/null 2>&1 </dev/null || true
    # The list fills once the monitor's first pass has asked the device (some seconds after its start).
    sm_i=0
    while [ ! -s "$sm_rec/usb-ioctl.log" ] && [ $sm_i -lt 300 ]; do sleep 0.1; sm_i=$((sm_i + 1)); done
    sleep 2
    # The monitor's window alone: the tray lies in the other corner of the screen.
    sm_win=""
    sm_area=0
    for w in $(xdotool search --onlyvisible --classname qocedarsm.exe 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        if [ $((WIDTH * HEIGHT)) -gt $sm_area ]; then sm_area=$((WIDTH * HEIGHT)); sm_win=$w; fi
    done
    if [ -n "$sm_win" ]; then qo_shot_window qocedarsm-printers "$sm_win"; else qo_shot qocedarsm-printers; fi
    wine "$sm_post" exit >/dev/null 2>&1 </dev/null || true
    wait $sm_pid 2>/dev/null || true
    kill $sm_sim 2>/dev/null || true
    wait $sm_sim 2>/dev/null || true
fi
