#!/usr/bin/env bash
# Renews the screenshots in docs/: both editions connected to the logger emulator, with the property
# panel filled, after a history download (chart), and the data list; then both editions watching
# live values in the real-time window, also at QT_SCALE_FACTOR=2 on a 1920 x 1080 screen.
# "screenshots.sh realtime" renews only the real-time ones, "screenshots.sh analysis" only the
# recording-analysis popup. Each edition runs under its desktop language (the bottom bar's clock
# follows it).
# Needs a built tree (scripts/build.sh); runs the programs under xvfb and clicks with xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh xdotool
source scripts/lib.sh
out="$PWD/docs"
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

sections="${1:-all}"
desktop_lang() { [ "$1" = zh ] && echo zh_CN.UTF-8 || echo en_US.UTF-8; }
# The recording-analysis popup, rendered under xvfb against an emulator with excursions placed in its
# history (above and below the limits of channels 1 and 2, one across channel 1's break point).
# "screenshots.sh analysis" renews only these.
for edition in zh en; do
  [ "$sections" = realtime ] && break
  if [ "$edition" = zh ]; then
    placed=(--excursion "1 100 10 412" --excursion "1 696 8 398" --excursion "1 900 30 -130"
            --excursion "2 400 3 250" --excursion "2 1300 20 935")
  else
    placed=(--excursion "1 40 12 386" --excursion "1 260 4 -125" --excursion "2 120 6 255"
            --excursion "6 300 10 11500")
  fi
  start_emulator "$edition" "$work/ttyAnalysis" --die-with-parent "${placed[@]}" > /dev/null 2>&1
  LANG=$(desktop_lang "$edition") xvfb-run -a -s "-screen 0 1600x1000x24" \
    build/tools/analysis-shots/zorva-analysis-shots "$out" "$edition" "$work/ttyAnalysis" skins
  kill $sim_pid; wait $sim_pid 2>/dev/null || true
done
# The archive window over an archive the tool fills itself.
for edition in zh en; do
  [ "$sections" = realtime ] && break
  LANG=$(desktop_lang "$edition") xvfb-run -a -s "-screen 0 1600x1000x24" \
    build/tools/archive-shots/zorva-archive-shots "$out" "$edition" skins
  rm -f "$out/archive-audit-$edition.png"
  # Workstation B's window with a lab server (a PostgreSQL server the tool starts itself).
  LANG=$(desktop_lang "$edition") xvfb-run -a -s "-screen 0 1600x1000x24" \
    build/tools/archive-shots/zorva-archive-server-shots "$out" "$edition" skins
done
if [ "$sections" = analysis ]; then
  echo "screenshots written to $out"
  exit 0
fi
for edition in zh en; do
  [ "$sections" = realtime ] && break
  start_emulator "$edition" "$work/ttyZorva" --die-with-parent > /dev/null 2>&1
  write_settings "$edition" "$work/ttyZorva"
  LANG=$(desktop_lang "$edition") xvfb-run -a -s "-screen 0 1280x800x24" bash -c "
    set -e
    build/$edition/Zorva_Record & app=\$!
    sleep 6
    import -window root '$out/screenshot-$edition.png'
    if [ $edition = zh ]; then
      xdotool mousemove 398 30 click 1    # DeviceReset: the window menu
      sleep 1
      import -window root '$out/screenshot-zh-menu.png'
      xdotool key Escape
      sleep 0.5
    fi
    xdotool mousemove 290 30 click 1      # HisdataDownload
    sleep 14
    xdotool mousemove 800 400             # cursor line and value box over the curves
    sleep 1
    import -window root '$out/screenshot-$edition-history.png'
    kill \$app; wait \$app 2>/dev/null || true"
  kill $sim_pid; wait $sim_pid 2>/dev/null || true
done
# Real-time monitoring with a one-second online interval: after two minutes the curves have a shape,
# the cursor line and its texts follow the newest sample. The Chinese edition also shows the curve
# settings opened by a double-click on the chart.
for edition in zh en; do
  start_emulator "$edition" "$work/ttyZorva" --die-with-parent \
    --set "channel 1.curve=250 80 40 3" --set "channel 2.curve=600 150 55 5" > /dev/null 2>&1
  write_settings "$edition" "$work/ttyZorva"
  printf '[Real_Interval]\nReal_time=1\n' >> "build/$edition/Pelnix_Conifg.ini"
  LANG=$(desktop_lang "$edition") xvfb-run -a -s "-screen 0 1280x800x24" bash -c "
    set -e
    build/$edition/Zorva_Record & app=\$!
    sleep 6
    xdotool mousemove 242 30 click 1      # StartRealRecord
    sleep 120
    xdotool mousemove 480 300             # texts beside the pointer's height
    sleep 1.5
    import -window root '$out/screenshot-$edition-realtime.png'
    if [ $edition = zh ]; then
      xdotool mousemove 900 250 click --repeat 2 1   # double-click on the chart: curve settings
      sleep 1.5
      import -window root '$out/screenshot-zh-realtime-config.png'
      xdotool key Escape
    fi
    kill \$app; wait \$app 2>/dev/null || true"
  kill $sim_pid; wait $sim_pid 2>/dev/null || true
done
# Twice the scale on a full-HD screen: the window fits the 960 x 540 work area that leaves.
for edition in zh en; do
  start_emulator "$edition" "$work/ttyZorva" --die-with-parent > /dev/null 2>&1
  write_settings "$edition" "$work/ttyZorva"
  printf '[Real_Interval]\nReal_time=1\n' >> "build/$edition/Pelnix_Conifg.ini"
  LANG=$(desktop_lang "$edition") QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 1920x1080x24" bash -c "
    set -e
    build/$edition/Zorva_Record & app=\$!
    sleep 6
    xdotool mousemove 484 60 click 1      # StartRealRecord (242, 30 in window pixels)
    sleep 40
    xdotool mousemove 1500 520
    sleep 1.5
    import -window root '$out/screenshot-$edition-scale2.png'
    kill \$app; wait \$app 2>/dev/null || true"
  kill $sim_pid; wait $sim_pid 2>/dev/null || true
done
# The configuration dialogs, rendered off-screen against the emulator of each edition.
for edition in zh en; do
  [ "$sections" = realtime ] && break
  start_emulator "$edition" "$work/ttyConfig" --die-with-parent > /dev/null 2>&1
  QT_QPA_PLATFORM=offscreen build/tools/config-shots/zorva-config-shots "$out" "$edition" "$work/ttyConfig" skins
  kill $sim_pid; wait $sim_pid 2>/dev/null || true
done
echo "screenshots written to $out"
