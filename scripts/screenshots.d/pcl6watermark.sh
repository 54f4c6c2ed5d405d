# The PCL6 printer's Watermark page and its text and bitmap watermark dialogs, in English and Arabic, shown by
# the test helper pcl6wmui from the resource library the installed driver takes, on a store with a text and a
# bitmap watermark of the user: docs/screenshots/pcl6ui-watermark-*.png (the Arabic ones in the Arabic
# prefix, made on an Arabic system). Last, a new text watermark on a Chinese system (the English prefix's
# wineserver started again in zh_CN, whose first program takes longer), which starts with the Chinese default
# face.
pcl6ui_prog="$build/tests/pdl/ui/pcl6wmui.exe.so"
pcl6ui_show() {  # NAME MODE [SECONDS before the picture]
    pcl6ui_wait="${3:-7}"
    wine "$pcl6ui_prog" "$2" $((pcl6ui_wait + 5)) </dev/null >/dev/null 2>&1 &
    pcl6ui_pid=$!
    sleep "$pcl6ui_wait"
    qo_shot "$1"
    wait $pcl6ui_pid 2>/dev/null || true
}
if [ -f "$pcl6ui_prog" ]; then
    for pcl6ui_lang in en ar; do
        if [ "$pcl6ui_lang" = ar ]; then
            qo_arabic
            # The Arabic prefix's wineserver starts again here: its first program comes up slowly.
            wine cmd /c exit >/dev/null 2>&1 </dev/null || true
        fi
        for pcl6ui_mode in page-confidential page-bitmap text image; do
            pcl6ui_name="pcl6ui-watermark-$pcl6ui_mode"
            [ "$pcl6ui_lang" = ar ] && pcl6ui_name="$pcl6ui_name-ar"
            pcl6ui_show "$pcl6ui_name" "$pcl6ui_mode"
        done
    done
    qo_english
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    (export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8; pcl6ui_show pcl6ui-watermark-text-zh text-new 25)
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
fi
