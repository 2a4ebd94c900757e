#!/bin/sh
# Runs a test program inside a private D-Bus session with an unlocked
# gnome-keyring whose home is a scratch folder, so the user's own keyring is
# never touched. Without dbus-run-session or gnome-keyring-daemon the program
# runs as it is and its keyring tests skip with the reason.
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
  echo "with_keyring: dbus-run-session or gnome-keyring-daemon is missing (run scripts/setup)" >&2
  exec "$@"
fi
scratch=$(mktemp -d) || exit 1
mkdir -m 700 "$scratch/runtime"
# The session bus and the keyring keep their files in the scratch folder too.
HOME="$scratch" XDG_RUNTIME_DIR="$scratch/runtime" dbus-run-session -- sh -c '
  unset XDG_DATA_HOME XDG_CONFIG_HOME
  printf %s zelto-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  ZELTO_KEYRING_SESSION=1 "$@"
' with_keyring "$@"
rc=$?
rm -rf "$scratch"
exit $rc
