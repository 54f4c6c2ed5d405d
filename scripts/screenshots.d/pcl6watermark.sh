# The PCL6 printer's Watermark page and its text and bitmap watermark dialogs, in English and Arabic, shown by
# the test helper pcl6wmui from the installed resource libraries on a store with a text and a bitmap
# watermark of the user: docs/screenshots/pcl6ui-watermark-*.png.
pcl6ui_prog="$build/tests/pdl/ui/pcl6wmui.exe.so"
if [ -f "$pcl6ui_prog" ]; then
    for pcl6ui_lang in en ar; do
        for pcl6ui_mode in page-confidential page-bitmap text image; do
            pcl6ui_name="pcl6ui-watermark-$pcl6ui_mode"
            [ "$pcl6ui_lang" = ar ] && pcl6ui_name="$pcl6ui_name-ar"
            QO_STAGE_DIR="$build/stage" wine "$pcl6ui_prog" "$pcl6ui_mode" "$pcl6ui_lang" 12 </dev/null >/dev/null 2>&1 &
            pcl6ui_pid=$!
            sleep 7
            qo_shot "$pcl6ui_name"
            wait $pcl6ui_pid 2>/dev/null || true
        done
    done
fi
