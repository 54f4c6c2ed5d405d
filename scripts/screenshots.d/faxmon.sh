# The fax monitor: the size-limit message for the fax printer, in English, in its topmost window.
faxmon_dir="$WINEPREFIX/drive_c/windows/system32/spool/drivers/x64/3"
if [ -f "$faxmon_dir/qocedarfaxmon.exe" ]; then
    LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 wine "$faxmon_dir/qocedarfaxmon.exe" "-Quorel CedarFX Fax" -49 \
        >/dev/null 2>&1 </dev/null &
    faxmon_pid=$!
    faxmon_i=0
    while ! xdotool search --name "^Quorel CedarFX Fax\$" >/dev/null 2>&1 && [ $faxmon_i -lt 200 ]; do
        sleep 0.1; faxmon_i=$((faxmon_i + 1))
    done
    sleep 1
    qo_shot qocedarfaxmon
    wine taskkill /im qocedarfaxmon.exe >/dev/null 2>&1 || true
    wait $faxmon_pid 2>/dev/null || true
fi
