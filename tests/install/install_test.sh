#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a Linux desktop needs from it; then
# starts the installed English edition from a read-only program folder under a temporary HOME and
# expects its settings under XDG_CONFIG_HOME.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2

work=$(mktemp -d)
sim_pid=""
app_pid=""
manifest=$build/install_manifest.txt
# cmake --install rewrites the build's manifest, which the README's uninstall reads: keep the user's.
[ -f "$manifest" ] && cp "$manifest" "$work/manifest.kept"
cleanup() {
  if [ -f "$work/manifest.kept" ]; then cp "$work/manifest.kept" "$manifest"; else rm -f "$manifest"; fi
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/zorva-record bin/zorva-record-en bin/zorva-cli bin/zorva-logger-sim \
         share/zorva-record/SkinConfig/TitleBar_config.ini share/zorva-record/SkinConfig/public_config.ini \
         share/zorva-record/Pelnix_Conifg.default.ini \
         share/applications/zorva-record.desktop share/applications/zorva-record-en.desktop \
         share/mime/packages/zorva-record.xml share/icons/hicolor/scalable/apps/zorva-record.svg \
         share/man/man1/zorva-cli.1 share/man/man1/zorva-logger-sim.1 \
         share/man/man1/zorva-record.1 share/man/man1/zorva-record-en.1 \
         share/doc/zorva-record/examples/60-zorva-logger.rules; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
for program in zorva-record zorva-record-en zorva-cli zorva-logger-sim; do
  [ -x "$prefix/bin/$program" ] || fail "not executable: bin/$program"
done
# Nothing of the build tree's portable layout lands beside the installed programs.
[ ! -e "$prefix/bin/SkinConfig" ] || fail "a skin folder was installed into bin/"

# Icons: a PNG of each theme size whose header states that size.
for size in 16 22 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/zorva-record.png
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  width=$((16#$(od -An -tx1 -j16 -N4 "$png" | tr -d ' \n')))
  height=$((16#$(od -An -tx1 -j20 -N4 "$png" | tr -d ' \n')))
  [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$png is ${width}x${height}"
done

# Menu entries: valid, each starting its own edition with the file it is given.
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (desktop-file-utils)"
for entry in zorva-record zorva-record-en; do
  file=$prefix/share/applications/$entry.desktop
  out=$(desktop-file-validate "$file" 2>&1) || fail "$entry.desktop: $out"
  [ -z "$out" ] || fail "$entry.desktop: $out"
  grep -qx "Exec=$entry %f" "$file" || fail "$entry.desktop does not start $entry with a file"
  grep -q '^MimeType=application/x-zorva-record;$' "$file" || fail "$entry.desktop does not open record files"
  grep -qx 'Icon=zorva-record' "$file" || fail "$entry.desktop names another icon"
done

# The record-file type: the MIME package compiles and maps *.jc to it.
update-mime-database "$prefix/share/mime" >/dev/null 2>&1 || fail "update-mime-database refused the package"
[ -f "$prefix/share/mime/application/x-zorva-record.xml" ] || fail "the MIME type was not compiled"
grep -q '^50:application/x-zorva-record:\*\.jc$' "$prefix/share/mime/globs2" || fail "*.jc is not mapped"

# Manual pages: formatted without warnings, with their name and every subcommand.
for page in zorva-cli zorva-logger-sim zorva-record; do
  file=$prefix/share/man/man1/$page.1
  warnings=$(groff -man -ww -z "$file" 2>&1)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
  text=$(MANWIDTH=100 man -l "$file" 2>/dev/null)
  grep -q "^NAME" <<<"$text" || fail "$page.1 has no NAME section"
  # Every page a SEE ALSO names is installed too.
  for named in $(sed -n '/^\.SH SEE ALSO/,/^\.SH/s/^\.BR \([a-z-]*\) (1).*/\1/p' "$file"); do
    [ -f "$prefix/share/man/man1/$named.1" ] || fail "$page.1 refers to $named(1), which is not installed"
  done
done
grep -qx '.so man1/zorva-record.1' "$prefix/share/man/man1/zorva-record-en.1" ||
  fail "zorva-record-en.1 does not lead to zorva-record.1"
text=$(MANWIDTH=100 man -l "$prefix/share/man/man1/zorva-cli.1" 2>/dev/null)
# Every command that zorva-cli --help lists has its own entry in the page.
commands=$("$prefix/bin/zorva-cli" --help | sed -n 's/^  \([a-z]\+\) .*/\1/p')
[ -n "$commands" ] || fail "zorva-cli --help lists no command"
for command in $commands; do
  grep -qE "^ +$command( |$)" <<<"$text" || fail "zorva-cli.1 does not describe $command"
done
# Every option a help text names is in the page (written \-\-name in its source).
options=$({ "$prefix/bin/zorva-cli" --help
            for command in $commands; do "$prefix/bin/zorva-cli" "$command" --help; done; } 2>&1 |
          grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "zorva-cli's help texts name no option"
for option in $options; do
  grep -qF -- "${option//-/\\-}" "$prefix/share/man/man1/zorva-cli.1" || fail "zorva-cli.1 does not describe $option"
done

# Settings of an installed program with a read-only program folder: under XDG_CONFIG_HOME, written
# when the start-up search finds a logger, keeping the shipped defaults. The logger is the
# emulator, named in the shipped defaults of this temporary prefix.
link=$work/logger
"$prefix/bin/zorva-logger-sim" --link "$link" --die-with-parent \
  --scenario "$source/tools/logger-sim/scenarios/english-eight-channels.ini" >/dev/null 2>&1 &
sim_pid=$!
for _ in $(seq 1 100); do [ -e "$link" ] && break; sleep 0.1; done
[ -e "$link" ] || fail "the logger emulator did not start"
printf '[Com_Devices]\nCOM200=%s\n' "$link" >>"$prefix/share/zorva-record/Pelnix_Conifg.default.ini"
chmod a-w "$prefix/bin"

# A runtime folder of its own: the single-instance lock of this user's real program is elsewhere.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
settings=$XDG_CONFIG_HOME/zorva-record/en/Pelnix_Conifg.ini
"$prefix/bin/zorva-record-en" >"$work/app.log" 2>&1 &
app_pid=$!
for _ in $(seq 1 300); do
  grep -qs '^Com_Port=200' "$settings" && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if ! kill -0 "$app_pid" 2>/dev/null && [ ! -f "$settings" ]; then
  cat "$work/app.log" >&2
  fail "the installed program ended without writing its settings"
fi
grep -q '^Com_Port=200' "$settings" || fail "no settings under XDG_CONFIG_HOME ($(cat "$settings" 2>/dev/null))"
grep -q '^Main_Bk_Color=233,237,242' "$settings" || fail "the first write lost the shipped defaults"
grep -q '^System_Auto_Search=1' "$settings" || fail "the first write lost System_Auto_Search"
[ ! -e "$prefix/bin/Pelnix_Conifg.ini" ] || fail "settings were written into the program folder"
[ ! -e "$XDG_CONFIG_HOME/zorva-record/zh" ] || fail "the English edition wrote into the Chinese edition's folder"

# A second start of either edition (one program per user) hands over to the running one and exits 0.
for program in zorva-record-en zorva-record; do
  timeout 20 "$prefix/bin/$program" >"$work/second.log" 2>&1 ||
    fail "a second start of $program ended with $? ($(cat "$work/second.log"))"
done
kill -0 "$app_pid" 2>/dev/null || fail "the running program ended on a second start"
echo "install layout and settings location: ok"
