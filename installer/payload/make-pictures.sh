#!/usr/bin/env bash
# Redraws the help page's two pictures with ImageMagick. Run by hand after changing them; the
# GIFs themselves are kept in the repository, so the build does not depend on fonts.
#   text1.gif  a sketch of the converter's window
#   text2.gif  a text before and after conversion, as the player shows it
set -euo pipefail
cd "$(dirname "$0")"
sans=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
mono=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf

# The window: a 384 x 124 client area under a caption bar, controls where the program puts them.
x=8 y=28  # client origin
box() {  # left top width height fill: a raised (button) or sunken (edit) rectangle
  echo "fill $5 stroke #808080 rectangle $(($1 + x)),$(($2 + y)) $(($1 + x + $3 - 1)),$(($2 + y + $4 - 1))"
}
convert -size 400x160 xc:'#d4d0c8' -font "$sans" -pointsize 13 \
  -fill none -stroke '#404040' -draw 'rectangle 0,0 399,159' \
  -stroke none -fill '#0a246a' -draw 'rectangle 3,3 396,24' \
  -fill white -draw "text 10,19 '    Тексты для плейера'" \
  -fill '#d4d0c8' -stroke '#404040' -draw 'rectangle 340,6 356,21' -draw 'rectangle 358,6 374,21' \
  -draw 'rectangle 376,6 392,21' \
  -stroke none -fill black -draw "text 344,18 '_'" -draw "text 362,18 '□'" -draw "text 380,18 '×'" \
  -draw "text $((x + 8)),$((y + 24)) 'Сколько символов в строке плейера  - > '" \
  -draw "$(box 304 5 73 26 white)" -stroke none -fill black -draw "text $((x + 310)),$((y + 23)) '26'" \
  -draw "$(box 8 41 13 13 white)" -stroke none -fill black \
  -draw "text $((x + 26)),$((y + 52)) 'Переносить по словам'" \
  -draw "$(box 8 66 257 25 '#e4e0d8')" -stroke none -fill black \
  -draw "text $((x + 40)),$((y + 83)) 'Выбрать файл и преобразовать'" \
  -draw "$(box 272 66 105 25 '#e4e0d8')" -stroke none -fill black \
  -draw "text $((x + 305)),$((y + 83)) 'Выход'" \
  -draw "$(box 0 98 384 26 '#d4d0c8')" -stroke none -fill black \
  -draw "text $((x + 4)),$((y + 116)) ' Справка - файл QuorHLP.htm'" \
  +dither -colors 32 text1.gif

# Before and after, with N = 16 so that the picture stays narrow.
before=("Жил-был кот.¶" "Он любил тёплую печку и молоко.¶" "Конец.¶")
after=("Жил-был кот.····" "Он любил тёплую " "печку и молоко.·" "Конец.··········")
draw=()
for i in "${!before[@]}"; do draw+=(-draw "text 18,$((58 + 20 * i)) '${before[$i]}'"); done
for i in "${!after[@]}"; do draw+=(-draw "text 382,$((58 + 20 * i)) '${after[$i]}'"); done
convert -size 560x170 xc:white -font "$sans" -pointsize 13 -fill black \
  -draw "text 10,20 'Было: исходный текст'" -draw "text 372,20 'Стало: плейер, N = 16'" \
  -fill '#f4f4f4' -stroke '#808080' -draw 'rectangle 10,32 310,128' \
  -fill '#c8d8b0' -draw 'rectangle 372,32 528,128' \
  -stroke none -fill black -pointsize 30 -draw "text 325,90 '→'" \
  -font "$mono" -pointsize 14 "${draw[@]}" \
  -font "$sans" -pointsize 12 \
  -draw "text 10,150 '¶ — конец строки (CR LF), · — добавленный пробел.'" \
  -draw "text 10,166 'Каждая строка начинается с новой строки экрана плейера.'" \
  +dither -colors 32 text2.gif
