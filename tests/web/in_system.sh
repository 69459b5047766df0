#!/usr/bin/env bash
# The booted system's side of web_console_tests (run by scripts/with-system-systemd --with
# cockpit, as root, in the build folder where cpack left the two packages): the web users'
# passwords, the packages installed as an administrator installs them, the license service
# installed from the package's state folder (not started: the administrator starts it in the
# browser), the page told where the stand-in servers are and to use the system manager, and
# cockpit-ws on the loopback port the host's browser uses. Then it writes RUN_DIR/ready
# (admin_uid=...) and waits, at most LIMIT seconds, for RUN_DIR/stop. The system's journal goes
# to RUN_DIR/journal.txt as it is written, for a failure's reading.
#
#   tests/web/in_system.sh RUN_DIR COCKPIT_PORT SERVICE_PORT SERVERS ADMIN_PW USER_PW KEY LIMIT
set -euo pipefail

run_dir=$1 port=$2 service_port=$3 servers=$4 admin_pw=$5 user_pw=$6 key=$7 limit=$8
state=/var/lib/vora-license-manager
helper=/usr/lib/vora-license-manager/vora-service-helper
fail() { echo "in_system: $*" >&2; exit 1; }
journalctl -b --follow --no-pager -o short-precise >"$run_dir/journal.txt" 2>&1 &
journal_pid=$!
trap 'kill $journal_pid 2>/dev/null || true' EXIT

# The two users of the container (scripts/with-system-systemd) log in through Cockpit's login
# page: vora-admin, a license administrator whom polkit allows the service's actions, and
# vora-denied, who is neither. The audit records lie in the system journal, which root and the
# groups systemd-journal and adm may read: the administrator is in systemd-journal, as a site
# makes the people who read the logs.
printf 'vora-admin:%s\nvora-denied:%s\n' "$admin_pw" "$user_pw" | chpasswd
usermod -aG systemd-journal vora-admin

# The newest of each package here (the test's cpack just made them). The libraries of the
# desktop program are not in the tree; what the page runs (voralic) needs none of them.
debs=()
for package in vora-license-manager cockpit-vora-license; do
  deb=$(ls -t "$package"_*.deb 2>/dev/null | head -1)
  [ -n "$deb" ] || fail "no $package package here (cpack -G DEB)"
  debs+=("$deb")
done
dpkg -i --force-depends "${debs[@]}" >"$run_dir/dpkg.log" 2>&1 || { cat "$run_dir/dpkg.log" >&2; fail "dpkg -i failed"; }
[ -f /usr/share/cockpit/vora-license/manifest.json ] || fail "the page is not installed"

# The license service as the program installs it, from the state folder.
printf 'HOST: localhost\nPORT: %s\n' "$service_port" >"$state/server_data"
"$helper" create "VORA License Manager" "$state/RAVODU.EXE"

# The job-end key the servers were given, readable by the license administrators only (the
# page's settings are readable by everyone, so they name the file, never the key).
key_file=/etc/vora-license-manager/job-end-key
install -d -m 0755 "$(dirname "$key_file")"
(umask 0137 && printf '%s\n' "$key" >"$key_file")
chgrp vora-license-admin "$key_file"

# The page's settings, as a site overrides the package's manifest: the stand-ins and the
# installed service's own server.
cat >/etc/cockpit/vora-license.override.json <<EOF
{"config": {"environ": ["VORA_LICENSE_SERVER=$servers:$service_port@127.0.0.1",
                        "VORA_SERVICE_MANAGER=system", "VORA_JOB_END_KEY_FILE=$key_file"]}}
EOF

# Cockpit's web server without TLS on the loopback port (the container shares the host's
# network); each login goes through cockpit-session: PAM, a logind session, the user's bridge.
systemd-run --quiet --unit=vora-test-cockpit-ws \
  /usr/lib/cockpit/cockpit-ws --no-tls --address 127.0.0.1 --port "$port"
deadline=$((SECONDS + 60))
until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || fail "cockpit-ws does not accept on port $port"
  systemctl is-active --quiet vora-test-cockpit-ws || fail "cockpit-ws ended"
  sleep 0.1
done

echo "admin_uid=$(id -u vora-admin)" >"$run_dir/ready.partial"
mv "$run_dir/ready.partial" "$run_dir/ready"
echo "in_system: ready, cockpit-ws on port $port"
deadline=$((SECONDS + limit))
until [ -e "$run_dir/stop" ]; do
  [ $SECONDS -lt $deadline ] || fail "no stop within $limit s"
  sleep 0.2
done
echo "in_system: stopped"
