#!/bin/sh
# Runs a test program inside a private D-Bus session with an unlocked
# gnome-keyring whose home is a scratch folder, so the user's own keyring is
# never touched. Without dbus-run-session or gnome-keyring-daemon the program
# runs as it is and its keyring tests skip with the reason.
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
  echo "with_keyring: dbus-run-session or gnome-keyring-daemon is missing (run scripts/setup)" >&2
  exec "$@"
fi
exec dbus-run-session -- sh -c '
  scratch=$(mktemp -d) || exit 1
  export HOME="$scratch"
  unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR
  printf %s zelto-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  ZELTO_KEYRING_SESSION=1 "$@"
  rc=$?
  rm -rf "$scratch"
  exit $rc
' with_keyring "$@"
