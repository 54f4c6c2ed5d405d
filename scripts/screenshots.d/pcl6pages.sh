# The PCL6 printer's Basic and Layout pages in its printing preferences, shown by the test program
# pcl6pageshots on the installed library: Basic with the tooltip that says why two-sided printing cannot be
# chosen, Layout with 4 pages per sheet framed on a landscape sheet; then the same two in Arabic ("Suffix"
# "ar", the Arabic library beside the English one) on an Arabic system, whose sheet Wine lays out right to left
# with its own Arabic buttons.
pcl6pages_prog="$build/tests/pdl/ui/pcl6pageshots.exe.so"
pcl6pages_key='HKLM\Software\Quorel CedarFX Series PCL6'
pcl6pages_shot() {  # NAME basic|layout LOCALE
    LANG="$3" LC_ALL="$3" wine "$pcl6pages_prog" "$2" 12 >/dev/null 2>&1 </dev/null &
    pcl6pages_pid=$!
    pcl6pages_i=0
    while ! xdotool search --name "^Quorel CedarFX Series PCL6 Printing Preferences\$" >/dev/null 2>&1 &&
        [ $pcl6pages_i -lt 200 ]; do
        sleep 0.1; pcl6pages_i=$((pcl6pages_i + 1))
    done
    sleep 3
    qo_shot "$1"
    wait $pcl6pages_pid 2>/dev/null || true
}
if [ -f "$pcl6pages_prog" ]; then
    pcl6pages_folder="$(winepath -u 'C:\windows\system32\spool\drivers\x64\3' 2>/dev/null)"
    cp "$build/stage/qorowanPCL6UIar.dll" "$pcl6pages_folder/" 2>/dev/null || true
    pcl6pages_shot pcl6ui-basic basic en_US.UTF-8
    pcl6pages_shot pcl6ui-layout layout en_US.UTF-8
    wine reg add "$pcl6pages_key" /v Suffix /d ar /f >/dev/null 2>&1 </dev/null
    pcl6pages_shot pcl6ui-basic-ar basic ar_SA.UTF-8
    pcl6pages_shot pcl6ui-layout-ar layout ar_SA.UTF-8
    wine reg delete "$pcl6pages_key" /v Suffix /f >/dev/null 2>&1 </dev/null
fi
