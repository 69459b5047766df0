#!/usr/bin/env bash
# The Debian package's maintainer scripts on a booted system (run by scripts/with-system-systemd
# in the build folder, where cpack left the package): installing makes the service's user, the
# license administrators' group and the state folder they may write, with a link to the
# server in it; a license service installed from there runs; an upgrade keeps it running and its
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
# A start returns once systemd has the job; the server tells when it is ready (30 s at most).
running() {
  local deadline=$((SECONDS + 30))
  until systemctl is-active --quiet "$unit"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# The package makes them itself; the container made them for the other tests.
userdel vora-license
groupdel vora-license-admin
dpkg -i --force-depends "$deb" >/dev/null
id vora-license >/dev/null || fail "no user vora-license"
id -nG vora-license | grep -qw vora-license-admin || fail "vora-license is not a license administrator"
[ "$(stat -c %U:%G:%a "$state")" = vora-license:vora-license-admin:2775 ] ||
  fail "$state: $(stat -c %U:%G:%a "$state")"
packaged=/usr/lib/vora-license-manager/RAVODU.EXE
[ "$(readlink "$state/RAVODU.EXE")" = "$packaged" ] || fail "no link to the packaged server in $state"

# The license service, installed as the program installs it, from the state folder.
printf 'HOST: localhost\nPORT: 31077\n' >"$state/server_data"
/usr/lib/vora-license-manager/vora-service-helper create "VORA License Manager" "$state/RAVODU.EXE"
[ "$(systemctl is-enabled "$unit")" = enabled ] || fail "the helper did not enable the service"
/usr/lib/vora-license-manager/vora-service-helper start "VORA License Manager"
running || fail "the service does not run"
grep -q 'port 31077' "$state/ravodu.log" || fail "the server did not read the license beside its link"

dpkg -i --force-depends "$deb" >/dev/null
running || fail "the service stopped on upgrade"
[ -f "$state/server_data" ] || fail "the upgrade lost the license"

dpkg -r --force-depends vora-license-manager >/dev/null
! systemctl is-active --quiet "$unit" || fail "the service runs on after removal"
[ ! -e "$unit_file" ] || fail "removal left $unit_file"
[ ! -L "$wants" ] || fail "removal left $wants enabled"
[ "$(systemctl show -p LoadState --value "$unit")" = not-found ] || fail "the unit is still loaded"
[ -f "$state/server_data" ] || fail "removal lost the license"

# The installer's upgrade in place of the link: a package upgrade leaves it there.
rm "$state/RAVODU.EXE"
printf 'upgraded by the installer\n' >"$state/RAVODU.EXE"
dpkg -i --force-depends "$deb" >/dev/null
[ "$(cat "$state/RAVODU.EXE")" = "upgraded by the installer" ] ||
  fail "the package replaced the installer's upgrade"

dpkg --purge --force-depends vora-license-manager >/dev/null
[ ! -e "$state" ] || fail "purge left $state"
echo "the package's maintainer scripts passed"
