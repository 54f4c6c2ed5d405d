# The PCL6 printer's Basic and Layout pages in its printing preferences, shown by the test program
# pcl6pageshots on the installed library: Basic with the tooltip that says why two-sided printing cannot be
# chosen, Layout with 4 pages per sheet framed on a landscape sheet; then the same two in the Arabic prefix,
# made on an Arabic system, where the installer chose the Arabic library and Wine lays the sheet out right to
# left with its own Arabic buttons.
pcl6pages_prog="$build/tests/pdl/ui/pcl6pageshots.exe.so"
pcl6pages_shot() {  # NAME basic|layout
    wine "$pcl6pages_prog" "$2" 12 >/dev/null 2>&1 </dev/null &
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
    pcl6pages_shot pcl6ui-basic basic
    pcl6pages_shot pcl6ui-layout layout
    qo_arabic
    pcl6pages_shot pcl6ui-basic-ar basic
    pcl6pages_shot pcl6ui-layout-ar layout
    qo_english
fi
