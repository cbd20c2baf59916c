#!/bin/sh
# Installs a build as `make install` does, stripped:
#   install.sh BUILD PREFIX [DESTDIR]
# Beside the install's manifest (BUILD/install_manifest.txt) it keeps what
# `make uninstall` needs besides, in BUILD/install_record.txt: the DESTDIR
# the install was given, so that an uninstall told another one can say
# which to give, and the folders at or below the prefix that the install
# made, so that an uninstall takes those away too once they are empty.
set -eu
build=$1
prefix=$2
destdir=${3-}
case $prefix in
  /*) ;;
  *) echo "PREFIX must be an absolute path, not '$prefix'." >&2; exit 1 ;;
esac
while :; do
  case $prefix in */) prefix=${prefix%/} ;; *) break ;; esac
done
[ -z "$destdir" ] || destdir=$(realpath -m -- "$destdir")
record=$build/install_record.txt

# Which folders the install makes, from an install into a scratch folder:
# those not there yet are the install's own.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if ! DESTDIR=$scratch cmake --install "$build" --prefix "${prefix:-/}" >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  exit 1
fi
made=$(cd "$scratch" && find ".$prefix" -type d | sed 's|^\.||' | while IFS= read -r folder; do
  # The root of a DESTDIR is not the install's.
  [ -n "$folder" ] || continue
  [ -d "$destdir$folder" ] || printf '%s\n' "$folder"
done)
# A second install over the first made none of them: the first one's record
# of what it made stands, for the same DESTDIR.
if [ -f "$record" ] && [ "$(sed -n 's/^destdir=//p' "$record")" = "$destdir" ]; then
  made=$({ printf '%s\n' "$made"; sed -n 's/^folder=//p' "$record"; } | sed '/^$/d' | LC_ALL=C sort -u)
fi

DESTDIR=$destdir cmake --install "$build" --prefix "${prefix:-/}" --strip
{
  printf 'destdir=%s\n' "$destdir"
  printf '%s\n' "$made" | sed -n 's|^/|folder=/|p'
} >"$record.new"
mv -f -- "$record.new" "$record"
