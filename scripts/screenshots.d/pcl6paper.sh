# The PCL6 printer's Paper page with a custom paper chosen (in Arabic also with its paper size list open), and
# the custom paper dialog showing a paper entered in inches; in English and in Arabic (in the Arabic prefix, made on an Arabic system: the library
# the installer chose there is right to left, and Wine's own buttons and frame are Arabic and right to left
# too). pcl6papershot stores two custom papers in the user settings file of the prefix and shows the window
# until it is told that the picture was taken. pcl6ui-paper-duplex: A5 chosen on the Paper page while
# two-sided printing is on, and the message that says what the page did (A4 and two-sided printing stay).
# pcl6ui-paper-type: labels chosen while two-sided printing is on, and the message naming them.
# pcl6ui-quick-settings-full: the Basic page with 16 quick settings stored, and the message for saving another
# (the program removes the 16 again).
pcl6paper_prog="$build/tests/pdl/ui/pcl6papershot.exe.so"
pcl6paper_shot() {  # NAME KIND
    pcl6paper_ready="$build/pcl6paper-ready"; pcl6paper_done="$build/pcl6paper-done"
    rm -f "$pcl6paper_ready" "$pcl6paper_done"
    QO_SHOT_READY="$pcl6paper_ready" QO_SHOT_DONE="$pcl6paper_done" \
        wine "$pcl6paper_prog" "$2" </dev/null >/dev/null 2>&1 &
    pcl6paper_pid=$!
    pcl6paper_i=0
    while [ ! -f "$pcl6paper_ready" ] && [ $pcl6paper_i -lt 300 ]; do
        sleep 0.1; pcl6paper_i=$((pcl6paper_i + 1))
    done
    sleep 1
    if [ -f "$pcl6paper_ready" ]; then qo_shot "$1"; else echo "pcl6paper: $1 not shown"; fi
    touch "$pcl6paper_done"
    wait $pcl6paper_pid 2>/dev/null || true
    rm -f "$pcl6paper_ready" "$pcl6paper_done"
}
if [ -f "$pcl6paper_prog" ]; then
    pcl6paper_shot pcl6ui-paper page
    pcl6paper_shot pcl6ui-custompaper dialog
    pcl6paper_shot pcl6ui-paper-duplex duplex
    pcl6paper_shot pcl6ui-paper-type type
    pcl6paper_shot pcl6ui-quick-settings-full quick-full
    qo_arabic
    pcl6paper_shot pcl6ui-paper-ar page
    pcl6paper_shot pcl6ui-paper-list-ar list
    pcl6paper_shot pcl6ui-custompaper-ar dialog
    pcl6paper_shot pcl6ui-paper-type-ar type
    pcl6paper_shot pcl6ui-quick-settings-full-ar quick-full
    qo_english
fi
