#!/bin/sh
# Takes away what `make install` put, as its manifest lists it:
#   uninstall.sh MANIFEST [DESTDIR]
# The manifest names each file by the install's own prefix, without
# DESTDIR: the same DESTDIR is given again, the prefix comes from the
# manifest. The manifest is removed only once nothing it names is left, so
# an uninstall that failed can be run again.
set -u
manifest=$1
destdir=${2-}
if [ ! -f "$manifest" ]; then
  echo "Nothing was installed from $(dirname "$manifest")." >&2
  exit 1
fi

left=0
# The manifest's last line has no end.
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  rm -fv -- "$destdir$file"
  if [ -e "$destdir$file" ] || [ -L "$destdir$file" ]; then
    echo "Could not remove $destdir$file" >&2
    left=1
  fi
done < "$manifest"

# The program's own folder, share/druvo, and the folders in it that the
# files lay in; the deepest first. Folders above it (bin, share) are the
# system's.
folders=$(
  while IFS= read -r file || [ -n "$file" ]; do
    case $file in */share/druvo/*) ;; *) continue ;; esac
    root=${file%/share/druvo/*}/share/druvo
    folder=${file%/*}
    while :; do
      printf '%s\n' "$folder"
      [ "$folder" = "$root" ] && break
      folder=${folder%/*}
    done
  done < "$manifest" | sort -ru
)
if [ -n "$folders" ]; then
  while IFS= read -r folder; do
    [ -d "$destdir$folder" ] || continue
    if [ -n "$(ls -A -- "$destdir$folder")" ]; then
      echo "Kept $destdir$folder: it is not empty."
    elif rmdir -- "$destdir$folder"; then
      echo "removed folder '$destdir$folder'"
    else
      left=1
    fi
  done <<EOF
$folders
EOF
fi

if [ "$left" != 0 ]; then
  echo "Some of what was installed is still there; $manifest still lists it for the next 'make uninstall'." >&2
  exit 1
fi
rm -f -- "$manifest"
