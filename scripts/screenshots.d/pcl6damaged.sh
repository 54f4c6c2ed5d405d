# The message the PCL6 printing preferences give when the user's settings file was found damaged: the file
# holds five quick settings, five custom papers and eight watermarks, and the "<" of the header of the first
# quick settings, "Office", was changed; the sheet opens with everything else (also the quick settings after
# "Office") and says so once, in front of the sheet (Wine centres a message box on the screen), with the place
# of the damaged copy; then what it says of a file it cannot read at all and of one another program holds.
# Then the same in the Arabic prefix, made on an Arabic system, where the installer chose the Arabic library.
# pcl6pageshots shows the sheet; each prefix's user gets the settings file back as it was.
pcl6damaged_prog="$build/tests/pdl/ui/pcl6pageshots.exe.so"
pcl6damaged_folder() {
    pcl6damaged_appdata="$(qo_appdata_path)" || return 1
    printf '%s/Quorel/qoalder\n' "$pcl6damaged_appdata"
}
# pcl6damaged_file: the settings file of the picture, its "Office" record damaged; no copy or notice waiting.
pcl6damaged_file() {
    wine reg delete 'HKCU\Software\Quorel\qoalder\DamagedSettings' /f >/dev/null 2>&1 </dev/null || true
    rm -f "$pcl6damaged_dir"/sprucesettings.dat.damaged-*
    python3 - "$pcl6damaged_dir/sprucesettings.dat.template" "$pcl6damaged_dir/sprucesettings.dat" <<'PYEOF'
import re, struct, sys
path = sys.argv[2]
data = open(sys.argv[1], "rb").read()
# The driver defaults the sheet stored as "Default Settings" serve as every quick settings record.
m = re.search(rb"<object:[^,]*,type:binary,len:5784,childobjs:0>", data)
profile = data[m.end():m.end() + 5784]

def obj(name, type_, body=b"", children=()):
    out = b"<object:%s,type:%s,len:%d,childobjs:%d>" % (name.encode(), type_, len(body), len(children))
    out += body if body else b"\n"
    return out + b"".join(children) + b"<endobj>\n"

def wide(text, chars):
    return text.encode("utf-16-le").ljust(chars * 2, b"\0")

def paper(name, paper_id, width_mm, length_mm):
    w, l = width_mm * 600 / 25.4, length_mm * 600 / 25.4
    return struct.pack("<HH52sHHIff", round(w), round(l), wide(name, 26), paper_id, 0, 1, w, l)

def watermark(wid, kind, name, text, size, lighten, angle, density, face_chosen):
    return struct.pack("<hh66s130s64s520s10hI4h", wid, kind, wide(name, 33), wide(text, 65), wide("Arial", 32),
                       wide("", 260), size, 0, 0, lighten, 0, angle, density, 5, 0, face_chosen, 0, 0, 50, 50, 1)

records = obj("savesetting", b"null", children=[obj(n, b"binary", profile) for n in
                                               ("Office", "Default Settings", "Draft 2-up", "Poster", "Booklet")])
current = obj("cursetting", b"null", children=[obj("Default Settings", b"binary", profile)])
papers = obj("cuspapersetting", b"null", children=[
    obj(n, b"binary", paper(n, 288 + i, w, l)) for i, (n, w, l) in enumerate(
        [("Index card", 127, 203), ("Label sheet", 100, 150), ("Postcard", 100, 148), ("Envelope C6", 114, 162),
         ("Banner", 210, 900)])])
marks = obj("watermarksetting", b"null", children=[
    obj("[No Watermark]", b"binary", watermark(0, 0, "[No Watermark]", "", 54, 0, 0, 100, 0)),
    obj("Confidential", b"binary", watermark(1, 1, "Confidential", "Confidential", 114, 1, 45, 0, 1)),
    obj("Watermark", b"binary", watermark(2, 1, "Watermark", "Watermark", 114, 1, 45, 0, 1)),
    obj("Internal", b"binary", watermark(3, 1, "Internal", "INTERNAL", 96, 1, 30, 0, 1)),
    obj("Draft", b"binary", watermark(4, 1, "Draft", "DRAFT", 96, 1, 30, 0, 1)),
    obj("Copy", b"binary", watermark(5, 1, "Copy", "COPY", 96, 1, 30, 0, 1)),
    obj("Sample", b"binary", watermark(6, 1, "Sample", "SAMPLE", 96, 1, 30, 0, 1)),
    obj("Void", b"binary", watermark(7, 1, "Void", "VOID", 96, 1, 30, 0, 1))])
tree = obj("cfgobj", b"null", children=[obj("version", b"string", b"1.001\0"),
                                        obj("UIParam", b"null", children=[records, current, papers, marks])])
at = tree.index(b"<object:Office,")
tree = tree[:at] + b"x" + tree[at + 1:]  # the "<" of the header of "Office" changed
open(path, "wb").write(tree)
PYEOF
}
# pcl6damaged_shot NAME [folder|held|shared]: the picture in the prefix of the moment; with folder, a folder
# stands in the file's place (the sheet keeps it aside and starts a new file); with held, the sheet's program
# holds the whole file open without sharing it, as another program may; with shared, it holds it sharing
# everything, as a sync tool does (the sheet reads it and says that changes cannot be saved).
pcl6damaged_shot() {
    pcl6damaged_dir="$(pcl6damaged_folder)" || return 1
    pcl6damaged_keep="$pcl6damaged_dir/sprucesettings.dat.before-pictures"
    rm -f "$pcl6damaged_keep"
    if [ -f "$pcl6damaged_dir/sprucesettings.dat" ]; then
        cp "$pcl6damaged_dir/sprucesettings.dat" "$pcl6damaged_keep"
    fi
    # An opening of the sheet stores the driver defaults as "Default Settings", the picture's records.
    wine "$pcl6damaged_prog" basic 1 >/dev/null 2>&1 </dev/null || true
    cp "$pcl6damaged_dir/sprucesettings.dat" "$pcl6damaged_dir/sprucesettings.dat.template"
    pcl6damaged_file
    set -- "$1" "${2:-}" ""
    case "$2" in
    folder)
        rm -f "$pcl6damaged_dir/sprucesettings.dat"
        mkdir "$pcl6damaged_dir/sprucesettings.dat" ;;
    held|shared)
        cp "$pcl6damaged_dir/sprucesettings.dat.template" "$pcl6damaged_dir/sprucesettings.dat"
        pcl6damaged_name="$(qo_dos_path "$pcl6damaged_dir/sprucesettings.dat")" || return 1
        set -- "$1" "$2" "$pcl6damaged_name" ;;
    esac
    if [ "$2" = shared ]; then
        wine "$pcl6damaged_prog" basic 2 "$3" shared >/dev/null 2>&1 </dev/null &
    else
        wine "$pcl6damaged_prog" basic 2 $3 >/dev/null 2>&1 </dev/null &
    fi
    pcl6damaged_pid=$!
    pcl6damaged_i=0
    while ! xdotool search --name "^Quorel CedarFX Series PCL6 Printing Preferences\$" >/dev/null 2>&1 &&
        [ $pcl6damaged_i -lt 300 ]; do
        sleep 0.1; pcl6damaged_i=$((pcl6damaged_i + 1))
    done
    # The message comes once the sheet is up.
    sleep 3
    qo_shot "$1"
    # OK on the message box, which has the focus; the sheet then ends after its two seconds.
    xdotool key Return >/dev/null 2>&1 || true
    wait $pcl6damaged_pid 2>/dev/null || true
    wine reg delete 'HKCU\Software\Quorel\qoalder\DamagedSettings' /f >/dev/null 2>&1 </dev/null || true
    rm -rf "$pcl6damaged_dir"/sprucesettings.dat.damaged-* "$pcl6damaged_dir/sprucesettings.dat.template" \
        "$pcl6damaged_dir/sprucesettings.dat"
    if [ -f "$pcl6damaged_keep" ]; then
        mv "$pcl6damaged_keep" "$pcl6damaged_dir/sprucesettings.dat"
    fi
}
if [ -f "$pcl6damaged_prog" ]; then
    pcl6damaged_shot pcl6ui-damaged-settings
    pcl6damaged_shot pcl6ui-settings-unreadable folder
    pcl6damaged_shot pcl6ui-settings-in-use held
    pcl6damaged_shot pcl6ui-settings-not-saved shared
    qo_arabic
    pcl6damaged_shot pcl6ui-damaged-settings-ar
    pcl6damaged_shot pcl6ui-settings-unreadable-ar folder
    pcl6damaged_shot pcl6ui-settings-in-use-ar held
    pcl6damaged_shot pcl6ui-settings-not-saved-ar shared
    qo_english
fi
