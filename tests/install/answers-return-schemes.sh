#!/usr/bin/env bash
# Installs the build into a scratch prefix as a person does and checks that
# the system then opens the QQ and WeChat return URLs with the installed app,
# with nothing of ours on PATH; then removes it as the README says and checks
# that the schemes are let go.
# Usage: answers-return-schemes.sh CMAKE BUILD_DIR QQ_APP_ID WEIXIN_APP_ID
set -euo pipefail
cmake=$1 build=$2 schemes=("tencent$3" "$4")

command -v update-desktop-database >/dev/null ||
  { echo "update-desktop-database is missing (desktop-file-utils)" >&2; exit 1; }

# A component of its own writes a manifest of its own, and the build's
# install_manifest.txt (by which a person removes an install) stays as it was.
manifest="$build/install_manifest_Unspecified.txt"
work=$(mktemp -d)
trap 'rm -rf "$work" "$manifest"' EXIT
# A space in the prefix: the entry's command must still name the program whole.
prefix="$work/the prefix"
"$cmake" --install "$build" --prefix "$prefix" --component Unspecified >"$work/install.log"

# The system as GIO sees it: the prefix's entries, nothing else.
export XDG_DATA_DIRS="$prefix/share" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export XDG_CONFIG_DIRS="$work/config-dirs" LC_ALL=C.UTF-8
failed=0
expect() { # what GIO said, what it should have said
  if [ "$1" != "$2" ]; then
    printf 'expected: %s\n     got: %s\n' "$2" "$1" >&2
    failed=1
  fi
}

for scheme in "${schemes[@]}"; do
  expect "$(gio mime "x-scheme-handler/$scheme" 2>&1 | head -n 1)" \
    "Default application for “x-scheme-handler/$scheme”: com.pellowick.pellowick.desktop"
done

# The system starts the entry for a return URL; its command finds the
# installed program whatever PATH holds. A service origin the program refuses
# makes it say so and end before it opens a window or asks for the bus.
entry="$prefix/share/applications/com.pellowick.pellowick.desktop"
expect "$(grep '^Exec=' "$entry")" "Exec=\"$prefix/bin/pellowick\" %U"
for scheme in "${schemes[@]}"; do
  log="$work/open-$scheme.log"
  said='PWK_SERVICE_ORIGIN is "no-origin"'
  # The program runs after gio has handed over: wait for its line.
  if env PATH=/usr/bin:/bin PWK_SERVICE_ORIGIN=no-origin gio open "$scheme://launched" 2>"$log"; then
    deadline=$((SECONDS + 60))
    until grep -q "$said" "$log" || ((SECONDS >= deadline)); do sleep 0.2; done
  fi
  grep -q "$said" "$log" ||
    { echo "$scheme: the installed program did not start; said: $(cat "$log")" >&2; failed=1; }
done

# Removal as the README has it.
xargs -d '\n' rm -f <"$manifest"
update-desktop-database "$prefix/share/applications"
for scheme in "${schemes[@]}"; do
  expect "$(gio mime "x-scheme-handler/$scheme" 2>&1 | head -n 1)" \
    "No default applications for “x-scheme-handler/$scheme”"
done
exit "$failed"
