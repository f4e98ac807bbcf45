#!/usr/bin/env bash
# Draws the toolbar strips and the pane icons with ImageMagick. The results are kept in res/;
# run this only to change them. Magenta (255,0,255) is the transparent colour of the strips.
set -euo pipefail
cd "$(dirname "$0")/../res"
mkdir -p bitmaps icons
font=/usr/share/wine/fonts/tahomabd.ttf
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One image: name, width, height, then ImageMagick drawing arguments.
img() {
    local name=$1 w=$2 h=$3; shift 3
    convert -size "${w}x${h}" xc:magenta "$@" -type TrueColor "$tmp/$name.png"
}

# Main toolbar (16 x 15), in the order of its layout.
img find 16 15 -fill none -stroke '#20508a' -strokewidth 2 -draw 'circle 6,6 6,2' -draw 'line 9,9 14,14'
img cut 16 15 -fill none -stroke '#303030' -draw 'circle 4,11 4,9' -draw 'circle 11,11 11,9' -draw 'line 5,9 11,1' -draw 'line 10,9 4,1'
img copy 16 15 -fill white -stroke '#404040' -draw 'rectangle 1,1 9,11' -draw 'rectangle 6,4 14,14'
img paste 16 15 -fill '#c08a3a' -stroke '#604010' -draw 'rectangle 2,2 11,14' -fill white -stroke '#404040' -draw 'rectangle 6,5 14,14' -fill '#808080' -draw 'rectangle 5,1 8,3'
for n in 1 2 3 4 5 6; do
    img "tab$n" 16 15 -fill '#dfe8f5' -stroke '#33557f' -draw 'rectangle 0,2 15,14' -fill '#33557f' -draw 'rectangle 0,2 15,5' -fill '#33557f' -stroke none -font "$font" -pointsize 9 -draw "text 5,14 '$n'"
done
img open 16 15 -fill '#f0d070' -stroke '#806010' -draw 'rectangle 1,4 13,13' -fill '#2a8a2a' -stroke none -draw 'polygon 8,1 15,6 8,11'
img rename 16 15 -fill white -stroke '#404040' -draw 'rectangle 0,4 15,11' -fill '#203080' -stroke none -font "$font" -pointsize 8 -draw "text 1,10 'ab'" -stroke black -draw 'line 12,2 12,13'
img delete 16 15 -fill none -stroke '#c02020' -strokewidth 3 -draw 'line 3,2 13,12' -draw 'line 13,2 3,12'
img import 16 15 -fill white -stroke '#404040' -draw 'rectangle 6,1 14,13' -fill '#2a8a2a' -stroke none -draw 'polygon 0,5 6,5 6,2 11,7 6,12 6,9 0,9'
img export 16 15 -fill white -stroke '#404040' -draw 'rectangle 1,1 9,13' -fill '#c06010' -stroke none -draw 'polygon 5,5 10,5 10,2 15,7 10,12 10,9 5,9'
img bookmark 16 15 -fill '#d03030' -stroke '#801010' -draw 'polygon 4,1 12,1 12,14 8,10 4,14'
img newkey 16 15 -fill '#f0d070' -stroke '#806010' -draw 'rectangle 0,4 11,13' -fill '#ffd700' -stroke '#806000' -draw 'polygon 12,0 13,3 16,3 14,5 15,8 12,6 9,8 10,5 8,3 11,3'
img valdword 16 15 -fill '#e6f0ff' -stroke '#2050a0' -draw 'rectangle 0,1 15,13' -fill '#2050a0' -stroke none -font "$font" -pointsize 8 -draw "text 1,11 '01'"
img valstr 16 15 -fill '#fff0e6' -stroke '#a04020' -draw 'rectangle 0,1 15,13' -fill '#a04020' -stroke none -font "$font" -pointsize 8 -draw "text 1,11 'ab'"
img valbin 16 15 -fill '#e6f0ff' -stroke '#2050a0' -draw 'rectangle 0,1 15,13' -fill '#2050a0' -stroke none -font "$font" -pointsize 7 -draw "text 1,11 '0x'"
img valmulti 16 15 -fill '#fff0e6' -stroke '#a04020' -draw 'rectangle 0,1 15,13' -stroke '#a04020' -draw 'line 3,4 12,4' -draw 'line 3,7 12,7' -draw 'line 3,10 12,10'
img valexp 16 15 -fill '#fff0e6' -stroke '#a04020' -draw 'rectangle 0,1 15,13' -fill '#a04020' -stroke none -font "$font" -pointsize 8 -draw "text 2,11 '%'"
img valres 16 15 -fill '#eeeeee' -stroke '#505050' -draw 'rectangle 0,1 15,13' -fill '#505050' -stroke none -font "$font" -pointsize 7 -draw "text 1,11 'rs'"
img valcustom 16 15 -fill '#eeeeee' -stroke '#505050' -draw 'rectangle 0,1 15,13' -fill '#505050' -stroke none -font "$font" -pointsize 8 -draw "text 4,11 '?'"
img permissions 16 15 -fill '#d8a020' -stroke '#705000' -draw 'rectangle 2,7 13,14' -fill none -strokewidth 2 -draw 'arc 4,1 11,10 180,360'
img owner 16 15 -fill '#4070c0' -stroke '#203870' -draw 'circle 8,4 8,1' -draw 'ellipse 8,13 6,4 180,360'
convert "$tmp"/find.png "$tmp"/cut.png "$tmp"/copy.png "$tmp"/paste.png \
        "$tmp"/tab{1,2,3,4,5,6}.png "$tmp"/open.png "$tmp"/rename.png "$tmp"/delete.png \
        "$tmp"/import.png "$tmp"/export.png "$tmp"/bookmark.png "$tmp"/newkey.png \
        "$tmp"/valdword.png "$tmp"/valstr.png "$tmp"/valbin.png "$tmp"/valmulti.png \
        "$tmp"/valexp.png "$tmp"/valres.png "$tmp"/valcustom.png "$tmp"/permissions.png \
        "$tmp"/owner.png +append -type TrueColor BMP3:bitmaps/toolbar.bmp

# Address toolbar (18 x 18): connect, (the address box), go.
img connect 18 18 -fill '#a0c0e0' -stroke '#304060' -draw 'rectangle 1,2 10,9' -draw 'rectangle 7,9 16,16' -stroke '#2a8a2a' -strokewidth 2 -draw 'line 5,10 5,14' -draw 'line 5,14 7,14'
img blank 18 18
img go 18 18 -fill '#2a8a2a' -stroke '#145a14' -draw 'polygon 2,6 9,6 9,2 16,9 9,16 9,12 2,12'
convert "$tmp"/connect.png "$tmp"/blank.png "$tmp"/go.png +append -type TrueColor BMP3:bitmaps/addressbar.bmp

# The journal tab's browse button with the program's own look (75 x 20, the caption drawn over
# it): up, held down, disabled.
face() {
    local name=$1 top=$2 bottom=$3 frame=$4
    convert -size 75x20 gradient:"$top"-"$bottom" -fill none -stroke "$frame" -draw 'rectangle 0,0 74,19' \
        -type TrueColor BMP3:"bitmaps/$name.bmp"
}
face browse_up '#FAFCFF' '#D2DEEE' '#5F7A9E'
face browse_down '#B9CAE0' '#E4EBF5' '#2F4C74'
face browse_disabled '#EEEEEE' '#E2E2E2' '#B4B4B4'

# Pane tab icons (16 x 16).
icon() {
    local name=$1; shift
    convert -size 16x16 xc:none "$@" "$tmp/$name.png"
    convert "$tmp/$name.png" "icons/$name.ico"
}
icon tree -fill '#f0d070' -stroke '#806010' -draw 'rectangle 1,1 6,5' -draw 'rectangle 8,6 13,10' -draw 'rectangle 8,11 13,15' -stroke '#606060' -draw 'line 3,6 3,13' -draw 'line 3,8 7,8' -draw 'line 3,13 7,13'
icon help -fill '#2a6fd0' -stroke '#123f80' -draw 'circle 8,8 8,1' -fill white -stroke none -font "$font" -pointsize 10 -draw "text 5,13 '?'"
icon tools -fill '#909090' -stroke '#404040' -draw 'rectangle 2,9 7,14' -draw 'polygon 6,8 12,2 14,4 8,10' -fill '#c03030' -draw 'rectangle 9,9 14,14'
icon out_bookmarks -fill '#d03030' -stroke '#801010' -draw 'polygon 4,1 12,1 12,15 8,11 4,15'
icon out_search -fill none -stroke '#20508a' -strokewidth 2 -draw 'circle 6,6 6,2' -draw 'line 9,9 14,14'
icon out_undo -fill none -stroke '#2a8a2a' -strokewidth 2 -draw 'arc 3,3 13,13 180,450' -fill '#2a8a2a' -stroke none -draw 'polygon 0,8 6,8 3,4'
icon out_spare -fill '#dfe8f5' -stroke '#33557f' -draw 'rectangle 1,1 14,14'
icon out_registration -fill '#e0e0e0' -stroke '#505050' -draw 'rectangle 2,1 13,14' -fill '#2050a0' -stroke none -draw 'rectangle 4,4 11,5' -draw 'rectangle 4,8 11,9'
icon out_inspector -fill '#f5c400' -stroke '#7a6000' -draw 'polygon 8,1 15,14 1,14' -fill black -stroke none -draw 'rectangle 7,5 8,10' -draw 'rectangle 7,12 8,13'
icon out_backup -fill '#808890' -stroke '#303840' -draw 'rectangle 1,2 14,14' -fill white -draw 'rectangle 4,2 11,7'

# Replace question icons (32 x 32): one per value type (140 + type), a key (341), the arrow (358).
big() {
    local name=$1; shift
    convert -size 32x32 xc:none "$@" "$tmp/$name.png"
    convert "$tmp/$name.png" "icons/$name.ico"
}
labels=(00 ab % 01 '#' '#' ln ml rs rs rs '?')
for t in $(seq 0 11); do
    label=${labels[$t]}
    colour='#2050a0'; [ "$t" = 1 ] || [ "$t" = 2 ] || [ "$t" = 6 ] || [ "$t" = 7 ] && colour='#a04020'
    big "type$t" -fill white -stroke '#505050' -draw 'rectangle 3,3 28,28' \
        -fill "$colour" -stroke none -font "$font" -pointsize 12 -draw "text 6,21 '$label'"
done
big key -fill '#f0d070' -stroke '#806010' -draw 'rectangle 2,8 29,27' -draw 'rectangle 2,5 12,8'
big replace -fill '#2a8a2a' -stroke '#145a14' -draw 'polygon 4,12 18,12 18,5 29,16 18,27 18,20 4,20'
big error -fill '#d02020' -stroke '#801010' -draw 'circle 16,16 16,3' -stroke white -strokewidth 4 -draw 'line 10,10 22,22' -draw 'line 22,10 10,22'
# Key tree pictures: a computer, a computer that cannot be reached, an open key.
big computer -fill '#a0c0e0' -stroke '#304060' -draw 'rectangle 3,4 28,21' -fill '#304060' -draw 'rectangle 11,22 20,25' -draw 'rectangle 7,26 24,28'
big computer_failed -fill '#c0c0c0' -stroke '#505050' -draw 'rectangle 3,4 28,21' -fill '#505050' -draw 'rectangle 11,22 20,25' -stroke '#d02020' -strokewidth 3 -draw 'line 8,8 23,18' -draw 'line 23,8 8,18'
big key_open -fill '#f0d070' -stroke '#806010' -draw 'rectangle 2,8 26,27' -fill '#f8e49a' -draw 'polygon 6,14 30,14 26,27 2,27'
# The inspector page's welcome picture (language library): drawers under a magnifying glass.
convert -size 64x64 xc:'#FFFFFF' -fill '#F2F6FB' -stroke '#0E3366' -draw 'rectangle 6,8 40,18' \
    -draw 'rectangle 6,22 40,32' -draw 'rectangle 6,36 40,46' -fill none -stroke '#1F5FA8' -strokewidth 4 \
    -draw 'circle 40,36 40,24' -draw 'line 48,45 58,56' -type TrueColor BMP3:../lang/inspector.bmp
# The backup panel's picture (stretched under its texts: light, the drawing at the bottom
# right) and the optimizer's (drawn at its size at the top left).
convert -size 240x160 gradient:'#FFFFFF'-'#DCE6F2' -fill '#C8D6E8' -stroke '#8FA6C4' \
    -draw 'rectangle 170,100 228,148' -draw 'rectangle 176,92 222,100' -fill '#EEF3F9' \
    -draw 'rectangle 182,110 216,126' -type TrueColor BMP3:../lang/backup.bmp
convert -size 72x72 xc:'#FFFFFF' -fill '#DCE6F2' -stroke '#1F5FA8' -strokewidth 2 \
    -draw 'rectangle 8,10 40,62' -draw 'line 14,20 34,20' -draw 'line 14,30 34,30' -draw 'line 14,40 34,40' \
    -fill '#2A8A2A' -stroke none -draw 'polygon 46,28 62,36 46,44' -type TrueColor BMP3:../lang/optimizer.bmp
