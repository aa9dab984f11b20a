#!/usr/bin/env bash
# Copies the Debian copyright files of the libraries, the font and the soundfont the game runs
# with into docs/licenses/ (the credits name them all), with the full texts of the common
# licences those files refer to. Run on Debian 12 with the game's packages installed.
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/licenses/debian
mkdir -p "$out"
for p in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 librsvg2-2 libcairo2 \
         libfontconfig1 libfmt9 libenet7 libqrencode4 fonts-wqy-microhei timgm6mb-soundfont; do
  sed 's/[ \t]*$//' "/usr/share/doc/$p/copyright" > "$out/$p.txt"
done
