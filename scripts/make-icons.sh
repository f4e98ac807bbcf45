#!/usr/bin/env bash
# Draws the program's icons (res/icons/*.ico) with ImageMagick. The .ico files are kept in the
# repository; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")/../res/icons"
draw() {  # name, then drawing commands for a 32x32 canvas
    local name=$1; shift
    convert -size 32x32 xc:none "$@" "$name-32.png"
    convert "$name-32.png" -resize 16x16 "$name-16.png"
    convert "$name-16.png" "$name-32.png" "$name.ico"
    rm -f "$name-16.png" "$name-32.png"
}
# Program: three stacked registry drawers on a blue tile.
draw tarvex -fill '#1F5FA8' -stroke '#0E3366' -draw 'roundrectangle 1,1 30,30 5,5' \
    -fill '#F2F6FB' -stroke '#0E3366' \
    -draw 'rectangle 7,6 24,11' -draw 'rectangle 7,14 24,19' -draw 'rectangle 7,22 24,27' \
    -fill '#E8A317' -stroke none \
    -draw 'rectangle 13,8 18,9' -draw 'rectangle 13,16 18,17' -draw 'rectangle 13,24 18,25'
# Information: white "i" on a blue disc.
draw information -fill '#2A6FD0' -stroke '#123F80' -draw 'circle 16,16 16,1' \
    -fill white -stroke none -draw 'circle 16,9 16,6.5' -draw 'rectangle 13.5,13 18.5,25'
# Warning: black "!" on a yellow triangle.
draw warning -fill '#F5C400' -stroke '#7A6000' -draw 'polygon 16,2 30,29 2,29' \
    -fill black -stroke none -draw 'rectangle 14.5,10 17.5,21' -draw 'rectangle 14.5,24 17.5,27'
# Question: white "?" on a green disc.
draw question -fill '#2E9D4C' -stroke '#145A27' -draw 'circle 16,16 16,1' \
    -fill none -stroke white -strokewidth 3.5 -draw 'arc 10,5 22,16 180,420' \
    -draw 'line 19,15.3 16,18.5' -draw 'line 16,18.5 16,21' \
    -fill white -stroke none -draw 'circle 16,25.5 16,23.5'
# A search running: ten frames of a ring of dots; in each the blue dot (with a paler one behind
# it) stands one step further round, so the status bar shows it turning.
for frame in $(seq 0 9); do
    dots=()
    for dot in $(seq 0 9); do
        colour='#C4C9D0'
        [ "$dot" -eq "$frame" ] && colour='#1F5FA8'
        [ "$dot" -eq $(( (frame + 9) % 10 )) ] && colour='#8FB0DA'
        read -r x y < <(awk -v d="$dot" 'BEGIN { a = (d * 36 - 90) * 3.14159265 / 180;
                                                 printf "%.1f %.1f\n", 16 + 11 * cos(a), 16 + 11 * sin(a) }')
        dots+=(-fill "$colour" -draw "circle $x,$y $(awk -v x="$x" 'BEGIN { print x + 3.2 }'),$y")
    done
    draw "busy$frame" -stroke none "${dots[@]}"
done
# The inspector's weights of problems: a low one green, a medium one amber, a high one red, each
# with as many bars as it weighs.
draw level0 -fill '#3E9B4F' -stroke '#1E5A29' -draw 'circle 16,16 16,2' \
    -fill white -stroke none -draw 'rectangle 9,19 23,23'
draw level1 -fill '#E3A21A' -stroke '#7A5500' -draw 'circle 16,16 16,2' \
    -fill white -stroke none -draw 'rectangle 9,19 23,23' -draw 'rectangle 9,11 23,15'
draw level2 -fill '#D23B2E' -stroke '#7A1A12' -draw 'circle 16,16 16,2' \
    -fill white -stroke none -draw 'rectangle 9,21 23,24' -draw 'rectangle 9,15 23,18' -draw 'rectangle 9,9 23,12'
# The registration tool: a component library (a page with a cog), and the folder chooser's drives
# (a hard disk, a compact disc, a floppy disk).
draw library -fill white -stroke '#505A66' -draw 'polygon 6,2 20,2 26,8 26,30 6,30' \
    -fill '#DDE3EA' -draw 'polygon 20,2 20,8 26,8' \
    -fill '#2E6FB8' -stroke '#163E70' -draw 'circle 16,19 16,12' \
    -fill white -stroke none -draw 'circle 16,19 16,16.5'
draw drive_fixed -fill '#C9CED6' -stroke '#4A525C' -draw 'roundrectangle 2,10 29,23 3,3' \
    -fill '#8E97A3' -stroke none -draw 'rectangle 4,19 27,21' \
    -fill '#35C24A' -draw 'rectangle 22,13 25,15'
draw drive_disc -fill '#E4E9F0' -stroke '#5A6270' -draw 'circle 16,16 16,2' \
    -fill '#B8D4F0' -stroke none -draw 'circle 16,16 16,7' \
    -fill white -stroke '#5A6270' -draw 'circle 16,16 16,13'
draw drive_floppy -fill '#34495E' -stroke '#1B2631' -draw 'polygon 3,3 26,3 29,6 29,29 3,29' \
    -fill '#D5DBE1' -stroke none -draw 'rectangle 9,3 22,11' \
    -fill '#34495E' -draw 'rectangle 18,4 20,10' \
    -fill white -draw 'rectangle 7,17 25,29'
# The settings page: its own picture (three sliders) and the fonts tab's (a capital A).
draw settings_page -stroke '#4A525C' -strokewidth 2 \
    -draw 'line 4,8 28,8' -draw 'line 4,16 28,16' -draw 'line 4,24 28,24' \
    -fill '#2E6FB8' -stroke '#163E70' -strokewidth 1 \
    -draw 'rectangle 18,4 23,12' -draw 'rectangle 7,12 12,20' -draw 'rectangle 14,20 19,28'
draw settings_fonts -fill '#1F5FA8' -stroke '#0E3366' \
    -draw 'polygon 13,3 19,3 29,29 23,29 20.7,22 11.3,22 9,29 3,29' \
    -fill white -draw 'polygon 16,9 19.2,18 12.8,18'
