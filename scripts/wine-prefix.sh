# Sourced by the Windows scripts: Wine's programs (Debian keeps them out of the PATH) and a
# Wine prefix of a script's own.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
wine_fonts=/usr/share/wine/fonts # fonts-wine
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The test programs of the toolkit, the form builder and the manager's pages: the GUI half's.
wine_gui_tests='^(qzapi_wx|builder|app)_'

wine_check() { # the calling script's name
  [ -x "$wine" ] || { echo "$1: no $wine; run scripts/install-deps windows" >&2; exit 1; }
}

# Makes the prefix in $WINEPREFIX before programs run in it. Wine's own processes (its server,
# its service manager) outlive the program that started them: they get no standard streams of
# ours, or ctest and CI would wait for them to close. A new prefix's first boot leaves a second
# service manager beside the first, and services created then land in either; so Wine is
# started again on the finished prefix, and its server kept up until the end.
wine_prefix_boot() {
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot --init </dev/null >/dev/null 2>&1
  # Debian's Wine does not look in its own font folder: without Marlett the caption buttons
  # show letters instead of their symbols. The prefix's font folder is searched.
  cp "$wine_fonts/marlett.ttf" "$WINEPREFIX/drive_c/windows/Fonts/" ||
    echo "wine-prefix: no Marlett (scripts/install-deps windows); caption buttons show letters" >&2
  # A program that faults ends with its backtrace on standard error, instead of waiting on
  # Wine's crash dialog until the test's time is up.
  "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    </dev/null >/dev/null 2>&1
  "$wineserver" -k || true
  "$wineserver" -w
  "$wineserver" -p </dev/null >/dev/null 2>&1
  "$wine" wineboot </dev/null >/dev/null 2>&1
}

# Starts Wine's processes in the prefix again with the debug channels $1 traced into the file
# $2: the service manager and the services it starts write their traces there. Programs the
# calling script starts itself keep WINEDEBUG=-all.
wine_restart_traced() {
  "$wineserver" -k || true
  "$wineserver" -w
  "$wineserver" -p </dev/null >/dev/null 2>&1
  WINEDEBUG=$1 "$wine" wineboot </dev/null >/dev/null 2>>"$2"
}
