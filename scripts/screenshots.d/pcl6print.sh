# The PCL6 printer's print-time watermarks: one page each printed through the print host to the rendering
# library qopcl6render.dll, whose page image becomes docs/screenshots/pcl6-watermark-KIND.png (at a fifth of
# 600 dpi); the escapes it received are listed as "escape:size".
pcl6wm_prog="$build/tests/pdl/ui/pcl6wmprint.exe.so"
if [ -f "$pcl6wm_prog" ] && pcl6wm_standin="$(qo_dos_path "$build/tests/pdl/ui/wmstandin")"; then
    for pcl6wm_kind in centre tiled circle rectangle bitmap ar; do
        pcl6wm_rtl=0
        [ "$pcl6wm_kind" = ar ] && pcl6wm_rtl=1
        pcl6wm_dir="$WINEPREFIX/drive_c/pcl6wm-$pcl6wm_kind"
        QOWM_RIGHT_TO_LEFT=$pcl6wm_rtl wine "$pcl6wm_prog" "$pcl6wm_standin" "C:\\pcl6wm-$pcl6wm_kind" \
            "$pcl6wm_kind" </dev/null >/dev/null 2>&1 || echo "pcl6print: $pcl6wm_kind failed"
        if [ -f "$pcl6wm_dir/page-001.bmp" ]; then
            convert "$pcl6wm_dir/page-001.bmp" -resize 20% $qo_png "$out/pcl6-watermark-$pcl6wm_kind.png"
            echo "pcl6-watermark-$pcl6wm_kind:" $(cut -d' ' -f2,3 "$pcl6wm_dir/escapes.log" | tr ' ' ':')
        fi
    done
fi
