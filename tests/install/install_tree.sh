#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs what was installed:
# both senders dump the installed sample data and stb-monitor finds the
# dumps clean; an installed program keeps its data per user; the manual
# pages render, the units pass systemd-analyze, the desktop entries validate.
set -uo pipefail
build=$1 compiled_bindir=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # another user runs the installed programs below
prefix=$work/prefix
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skip() { echo "skipped: $*"; }

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "install-tree: cmake --install failed"
  exit 1
fi

share=$prefix/share
installed=(bin/plakor bin/tidewell bin/stb-monitor bin/headend-web
    share/headend/sample/plakor/adv_config.ini share/headend/sample/tidewell/config.txt
    share/headend/web/console.html share/headend/web/console.js
    share/man/man1/plakor.1.gz share/man/man1/tidewell.1.gz share/man/man1/stb-monitor.1.gz
    share/doc/headend/copyright share/doc/headend/changelog.Debian.gz
    lib/systemd/system/plakor-headless.service lib/systemd/system/tidewell-headless.service)
# Desktop entries and icons come with the windows.
gui=0
grep -q '^components=.*headend-gui' "$build/packaging/check-deb.conf" && gui=1
((gui)) && installed+=(share/applications/plakor.desktop share/applications/tidewell.desktop
    share/icons/hicolor/48x48/apps/plakor.png share/icons/hicolor/scalable/apps/plakor.svg
    share/icons/hicolor/48x48/apps/tidewell.png share/icons/hicolor/scalable/apps/tidewell.svg
    share/doc/headend-gui/copyright libexec/headend/plakor-window libexec/headend/tidewell-window)
for file in "${installed[@]}"; do
  [[ -e $prefix/$file ]] || fail "not installed: $file"
done
if grep -q '^HEADEND_BUILD_UI:BOOL=ON' "$build/CMakeCache.txt"; then
  for file in libexec/headend/plakor-window libexec/headend/tidewell-window; do
    [[ -x $prefix/$file ]] || fail "not installed: $file"
  done
fi
# The programs a service runs link no GUI library; the windows are apart.
for program in plakor tidewell stb-monitor; do
  ldd "$prefix/bin/$program" | grep -E 'libQt|libX11|libxcb|libEGL|libGL|libdbus' &&
    fail "$program links a GUI library"
done

# The installed programs on the installed sample data; nothing on stderr but
# the dump's summary line ("PROGRAM: wrote N packets, ...").
notes() { grep -vE "^$1: wrote [0-9]+ packets?, " "$work/err"; }
bin=$prefix/bin sample=$share/headend/sample
mkdir -m 777 "$work/out"
"$bin/plakor" --dump-ts "$work/out/plakor.ts" --data-dir "$sample/plakor" >/dev/null 2>"$work/err" ||
  fail "plakor --dump-ts exit $?"
notes plakor && fail "plakor --dump-ts wrote to stderr"
"$bin/tidewell" --dump-ts "$work/out/tidewell.ts" --data-dir "$sample/tidewell" >/dev/null 2>"$work/err" ||
  fail "tidewell --dump-ts exit $?"
notes tidewell && fail "tidewell --dump-ts wrote to stderr"
"$bin/stb-monitor" --file "$work/out/plakor.ts" --strict >"$work/plakor.txt" 2>&1 ||
  { cat "$work/plakor.txt"; fail "stb-monitor finds faults in the plakor dump"; }
grep -q 'ad tables on PID 0x0003: 3' "$work/plakor.txt" || { cat "$work/plakor.txt"; fail "plakor dump: not 3 ad tables"; }
"$bin/stb-monitor" --file "$work/out/tidewell.ts" --strict >"$work/tidewell.txt" 2>&1 ||
  { cat "$work/tidewell.txt"; fail "stb-monitor finds faults in the tidewell dump"; }
grep -q '6 channel(s)' "$work/tidewell.txt" || { cat "$work/tidewell.txt"; fail "tidewell dump: not 6 channels"; }

# Where an installed program keeps its data. A writable folder that is not
# the install folder is a program's own folder: it stays the default.
[[ $compiled_bindir != "$bin" ]] || fail "the temporary prefix equals the configured one"
"$bin/plakor" --help | grep -qx "Data folder: $bin" || fail "plakor --help in a writable folder"
# An unwritable one is an installed program's: run as a user who may not
# write there (nobody, when we may switch to it; else a read-only folder).
as_operator=() per_user=1
if setpriv --reuid=65534 --regid=65534 --clear-groups -- true 2>/dev/null; then
  as_operator=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
else
  chmod a-w "$bin"
  [[ -w $bin ]] && { per_user=0; skip "per-user data folder: cannot make $bin unwritable here"; }
fi
if ((per_user)); then
  mkdir -m 777 "$work/xdg"
  operator=(env HOME="$work/nohome" XDG_DATA_HOME="$work/xdg" "${as_operator[@]}")
  for program in plakor tidewell; do
    "${operator[@]}" "$bin/$program" --help >"$work/help.txt" 2>&1
    grep -qx "Data folder: $work/xdg/$program" "$work/help.txt" ||
      { cat "$work/help.txt"; fail "$program --help names no per-user folder"; }
    [[ ! -e $work/xdg/$program ]] || fail "$program --help created the folder"
    "${operator[@]}" "$bin/$program" --dump-ts "$work/out/first-$program.ts" >/dev/null 2>"$work/err"
    grep -qx "$program: created the data folder $work/xdg/$program" "$work/err" ||
      { cat "$work/err"; fail "$program: no note about the created folder"; }
    [[ -d $work/xdg/$program ]] || fail "$program did not create $work/xdg/$program"
  done
  # Filled with the sample, the per-user folder serves as --data-dir did.
  cp -r "$sample/plakor/." "$work/xdg/plakor/"
  "${operator[@]}" "$bin/plakor" --dump-ts "$work/out/again.ts" >/dev/null 2>"$work/err" ||
    fail "plakor from the per-user folder"
  notes plakor && fail "second run still notes something"
  cmp -s "$work/out/plakor.ts" "$work/out/again.ts" || fail "dump from the per-user folder differs"
  "${operator[@]}" "$bin/plakor" --dump-ts "$work/out/explicit.ts" --data-dir "$sample/plakor" >/dev/null 2>&1 ||
    fail "--data-dir does not win for an installed program"
  # A service user's home (/var/lib/NAME) or systemd's STATE_DIRECTORY is the
  # data folder itself, never a .local below it.
  for program in plakor tidewell; do
    env HOME="/var/lib/$program" "${as_operator[@]}" "$bin/$program" --help >"$work/help.txt" 2>&1
    grep -qx "Data folder: /var/lib/$program" "$work/help.txt" ||
      { cat "$work/help.txt"; fail "$program --help as the service user"; }
    env HOME="$work/nohome" STATE_DIRECTORY="$work/state/$program" "${as_operator[@]}" \
      "$bin/$program" --help >"$work/help.txt" 2>&1
    grep -qx "Data folder: $work/state/$program" "$work/help.txt" ||
      { cat "$work/help.txt"; fail "$program --help under StateDirectory="; }
  done
fi
chmod u+w "$bin"

# Manual pages: man renders them without a warning.
if command -v man >/dev/null; then
  for page in plakor tidewell stb-monitor headend-web; do
    file=$share/man/man1/$page.1.gz
    MANWIDTH=80 man --warnings -l "$file" >"$work/page.txt" 2>"$work/warnings.txt" || fail "man -l $page exit $?"
    [[ -s $work/warnings.txt ]] && { cat "$work/warnings.txt"; fail "man warns about $page(1)"; }
    headings=(NAME SYNOPSIS OPTIONS FILES 'EXIT STATUS' EXAMPLES)
    [[ $page == stb-monitor || $page == headend-web ]] || headings+=(ENVIRONMENT)
    for heading in "${headings[@]}"; do
      grep -q "^$heading" "$work/page.txt" || fail "$page(1) has no $heading"
    done
  done
  # What an operator looks up: the lock files, the environment, the new options.
  plakor_page=$(MANWIDTH=250 man -l "$share/man/man1/plakor.1.gz")
  tidewell_page=$(MANWIDTH=250 man -l "$share/man/man1/tidewell.1.gz")
  monitor_page=$(MANWIDTH=250 man -l "$share/man/man1/stb-monitor.1.gz")
  for word in .plakor.lock .plakor.sent --follow XDG_DATA_HOME XDG_CONFIG_HOME DISPLAY \
      NOTIFY_SOCKET JOURNAL_STREAM 'plakor --dump-ts -'; do
    grep -qF -- "$word" <<<"$plakor_page" || fail "plakor(1) does not name $word"
  done
  for word in .tidewell.lock --follow --verbose XDG_DATA_HOME XDG_CONFIG_HOME DISPLAY \
      NOTIFY_SOCKET JOURNAL_STREAM 'tidewell --dump-ts -'; do
    grep -qF -- "$word" <<<"$tidewell_page" || fail "tidewell(1) does not name $word"
  done
  for word in --version --html --watch --metrics 'stb-monitor --file -'; do
    grep -qF -- "$word" <<<"$monitor_page" || fail "stb-monitor(1) does not name $word"
  done
  # Every option the usage names is in the page.
  for program in plakor tidewell stb-monitor; do
    page_var=${program%%-*}_page
    [[ $program == stb-monitor ]] && page_var=monitor_page
    for option in $("$bin/$program" --help 2>&1 | grep -oE -- '--[a-z][a-z-]*' | grep -vx -- --option | sort -u); do
      grep -qF -- "$option" <<<"${!page_var}" || fail "$program(1) lacks $option, which --help names"
    done
  done
  # The examples never work on the installed sample folder, which a sender cannot lock.
  for page in "$plakor_page" "$tidewell_page" "$monitor_page"; do
    grep -E -- '--data-dir +/usr/(local/)?share/headend' <<<"$page" && fail "an example sends the installed sample folder"
  done
  grep -q 'SIGHUP' <(MANWIDTH=80 man -l "$share/man/man1/plakor.1.gz") || fail "plakor(1) names no SIGHUP"
else
  skip "man is not installed"
fi

# Units: systemd-analyze verifies and rates them, with the program where this
# install put it.
units=()
for unit in plakor-headless tidewell-headless; do
  source=$prefix/lib/systemd/system/$unit.service
  grep -q "^ExecStart=$compiled_bindir/" "$source" || fail "$unit: ExecStart is not in $compiled_bindir"
  units+=("$source")
done
unit=$prefix/lib/systemd/system/stb-monitor@.service
grep -q "^ExecStart=$compiled_bindir/stb-monitor " "$unit" || fail "stb-monitor@.service: ExecStart is not in $compiled_bindir"
units+=("$unit")
unit=$prefix/lib/systemd/system/headend-web.service
grep -q "^ExecStart=$compiled_bindir/headend-web " "$unit" || fail "headend-web.service: ExecStart is not in $compiled_bindir"
units+=("$unit")
"$(dirname "$0")/check-units" "$bin" "$share/man" "${units[@]}" || fail "the units (see above)"

if ((gui == 0)); then
  skip "desktop entries: this build has no windows"
elif command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$share"/applications/{plakor,tidewell}.desktop || fail "desktop-file-validate"
else
  skip "desktop-file-validate is not installed"
fi

if [[ $failures -eq 0 ]]; then
  echo "install-tree: 1 passed, 0 failed"
  exit 0
fi
echo "install-tree: 0 passed, 1 failed ($failures checks)"
exit 1
