# Minimal Debian trees for the container checks, cached between runs in
# VORA_FRESH_DEBIAN_CACHE (/var/cache/vora-fresh-debian), each keyed by what makes it. Sourced
# by scripts/check-fresh-debian and scripts/with-system-systemd; needs root, debootstrap and
# systemd-nspawn.

debian_suite=bookworm
debian_variant=minbase
debian_mirror=${VORA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
debian_cache=${VORA_FRESH_DEBIAN_CACHE:-/var/cache/vora-fresh-debian}

debian_key() { # words...
  printf '%s\n' "$@" | sha256sum | cut -c1-12
}

# Runs a command as root in a tree that is not booted. On this host nspawn may neither
# register the machine nor make a scope unit of its own.
debian_run_in() { # tree, command
  systemd-nspawn --quiet --register=no --keep-unit --as-pid2 -D "$1" \
    --setenv=DEBIAN_FRONTEND=noninteractive --setenv=LANG=C.UTF-8 \
    bash -c "set -euo pipefail; $2" </dev/null
}

# The path of the debootstrap minbase tree, made first when it is not cached.
debian_base_tree() { # log folder
  local base
  base=$debian_cache/$debian_suite-$debian_variant-$(debian_key "$debian_suite" "$debian_variant" "$debian_mirror")
  if [ ! -e "$base/.complete" ]; then
    echo "== debootstrap --variant=$debian_variant $debian_suite into $base" >&2
    rm -rf "$base.partial"
    debootstrap --variant="$debian_variant" "$debian_suite" "$base.partial" "$debian_mirror" \
      >"$1/debootstrap.log" 2>&1 || { tail -20 "$1/debootstrap.log" >&2; return 1; }
    touch "$base.partial/.complete"
    mv "$base.partial" "$base"
  fi
  echo "$base"
}

# The minbase tree with packages added in steps (one apt-get run each: polkitd will not
# configure before logind is there), cached under a key of the base and the steps.
debian_tree_with() { # log folder, name, step...
  local logs=$1 name=$2 base tree step
  shift 2
  base=$(debian_base_tree "$logs") || return 1
  tree=$debian_cache/$debian_suite-$name-$(debian_key "$base" "$@")
  if [ ! -e "$tree/.complete" ]; then
    echo "== $name tree: $* into $tree" >&2
    rm -rf "$tree.partial"
    cp -a "$base" "$tree.partial"
    rm "$tree.partial/.complete"
    debian_run_in "$tree.partial" "apt-get update -q" >"$logs/$name-apt.log" 2>&1 ||
      { tail -20 "$logs/$name-apt.log" >&2; return 1; }
    for step in "$@"; do
      debian_run_in "$tree.partial" \
        "apt-get install -y -q --no-install-recommends $step && apt-get clean" \
        >>"$logs/$name-apt.log" 2>&1 || { tail -20 "$logs/$name-apt.log" >&2; return 1; }
    done
    touch "$tree.partial/.complete"
    mv "$tree.partial" "$tree"
  fi
  echo "$tree"
}
