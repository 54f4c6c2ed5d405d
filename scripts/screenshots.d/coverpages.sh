# The cover pages as the fax device receives them (the cover file of a job, A4 at 200 x 200 dpi), in three
# styles and in English, Simplified Chinese and Arabic, shown at half size.
coverpages_host="$build/tests/FaxSrc/FaxAddress/faxaddr_rendercovers.exe.so"
if [ -f "$coverpages_host" ]; then
    coverpages_dir="$(mktemp -d)"
    if coverpages_name="$(qo_dos_path "$coverpages_dir")" &&
        wine "$coverpages_host" "$coverpages_name" >/dev/null 2>&1 </dev/null; then
        for f in "$coverpages_dir"/*.gray; do
            convert -size 1728x2338 -depth 8 "gray:$f" -resize 50% $qo_png "$out/$(basename "$f" .gray).png"
        done
    else
        echo "screenshots: the cover pages could not be rendered" >&2
    fi
    rm -rf "$coverpages_dir"
fi
