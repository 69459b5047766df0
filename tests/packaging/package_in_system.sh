#!/usr/bin/env bash
# The Debian package's maintainer scripts on a booted system (run by scripts/with-system-systemd
# in the build folder, where cpack left the package): installing makes the service's user and
# state folder; a license service installed from it runs; an upgrade keeps it running and its
# license in place; removal stops it and leaves no unit, enabled or not; purge removes the
# state. The package's libraries are not in the container: dpkg is told to go on without them,
# the maintainer scripts need none.
set -euo pipefail

deb=$(ls vora-license-manager_*.deb)
unit=vora-license-manager.service
state=/var/lib/vora-license-manager
unit_file=/usr/local/lib/systemd/system/$unit
wants=/etc/systemd/system/multi-user.target.wants/$unit
fail() { echo "FAIL: $*" >&2; exit 1; }

dpkg -i --force-depends "$deb" >/dev/null
id vora-license >/dev/null || fail "no user vora-license"
[ "$(stat -c %U:%G "$state")" = vora-license:vora-license ] || fail "$state: $(stat -c %U:%G "$state")"

# The license service, installed as the program installs it, from the state folder.
install -m 0755 /usr/lib/vora-license-manager/RAVODU.EXE "$state/RAVODU.EXE"
printf 'HOST: localhost\nPORT: 31077\n' >"$state/server_data"
/usr/lib/vora-license-manager/vora-service-helper create "VORA License Manager" "$state/RAVODU.EXE"
systemctl daemon-reload
systemctl enable --now "$unit"
systemctl is-active --quiet "$unit" || fail "the service does not run"

dpkg -i --force-depends "$deb" >/dev/null
systemctl is-active --quiet "$unit" || fail "the service stopped on upgrade"
[ -f "$state/server_data" ] || fail "the upgrade lost the license"

dpkg -r --force-depends vora-license-manager >/dev/null
! systemctl is-active --quiet "$unit" || fail "the service runs on after removal"
[ ! -e "$unit_file" ] || fail "removal left $unit_file"
[ ! -L "$wants" ] || fail "removal left $wants enabled"
[ "$(systemctl show -p LoadState --value "$unit")" = not-found ] || fail "the unit is still loaded"
[ -f "$state/server_data" ] || fail "removal lost the license"

dpkg -i --force-depends "$deb" >/dev/null
dpkg --purge --force-depends vora-license-manager >/dev/null
[ ! -e "$state" ] || fail "purge left $state"
echo "the package's maintainer scripts passed"
