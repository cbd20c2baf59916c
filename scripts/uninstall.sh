#!/bin/sh
# Takes away what `make install` put, as its manifest lists it:
#   uninstall.sh MANIFEST [DESTDIR]
# The manifest names each file by the install's own prefix, without
# DESTDIR: the same DESTDIR is given again, the prefix comes from the
# manifest. Beside it, install_record.txt (scripts/install.sh) holds the
# DESTDIR the install was given and the folders it made. A file that is not
# there is not taken for removed: it is named and the manifest is kept,
# unless the DESTDIR is the install's own (then it was taken away already).
# So an uninstall told the wrong DESTDIR loses nothing, and one that failed
# can be run again.
set -u
manifest=$1
destdir=${2-}
if [ ! -f "$manifest" ]; then
  echo "Nothing was installed from $(dirname "$manifest")." >&2
  exit 1
fi

# A word as the shell reads it back.
shown() {
  case $1 in
    '' | *[!A-Za-z0-9_./:@%+,=~-]*) printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")" ;;
    *) printf '%s' "$1" ;;
  esac
}
# Where a DESTDIR puts the files, in words.
under() {
  if [ -z "$1" ]; then echo "without DESTDIR"; else echo "under DESTDIR=$(shown "$1")"; fi
}
# Which DESTDIR the install was made with, and the command that takes it.
made_with() {
  if [ -z "$recorded" ]; then
    echo "The install was made without DESTDIR: run 'make uninstall' without it$1." >&2
  else
    echo "The install was made with DESTDIR=$(shown "$recorded"): run 'make uninstall DESTDIR=$(shown "$recorded")'$1." >&2
  fi
}

# A record older than the manifest is of an earlier install.
record=$(dirname "$manifest")/install_record.txt
known=0
recorded=
if [ -f "$record" ] && [ ! "$manifest" -nt "$record" ]; then
  known=1
  recorded=$(sed -n 's/^destdir=//p' "$record")
fi
given=$destdir
[ -z "$given" ] || given=$(realpath -m -- "$given")
own=0
if [ "$known" = 1 ] && [ "$given" = "$recorded" ]; then own=1; fi

# The manifest's last line has no end.
files() {
  while IFS= read -r file || [ -n "$file" ]; do
    [ -n "$file" ] && printf '%s\n' "$file"
  done < "$manifest"
}
there() { [ -e "$1" ] || [ -L "$1" ]; }

# None of its files under this DESTDIR: most likely not the install's one.
total=0
found=0
first=
while IFS= read -r file; do
  [ -n "$file" ] || continue
  total=$((total + 1))
  [ -n "$first" ] || first=$destdir$file
  if there "$destdir$file"; then found=$((found + 1)); fi
done <<EOF
$(files)
EOF
if [ "$own" = 0 ] && [ "$total" -gt 0 ] && [ "$found" = 0 ]; then
  echo "None of the $total files the install put is there $(under "$destdir") (such as $first): nothing was removed." >&2
  if [ "$known" = 1 ]; then
    made_with ""
  else
    echo "Run 'make uninstall DESTDIR=...' with the DESTDIR the install was made with; if its files were taken away already, remove $manifest." >&2
  fi
  exit 1
fi

left=0
while IFS= read -r file; do
  [ -n "$file" ] || continue
  path=$destdir$file
  if there "$path"; then
    rm -fv -- "$path"
    if there "$path"; then
      echo "Could not remove $path" >&2
      left=1
    fi
  elif [ "$own" = 1 ]; then
    echo "$path was gone already."
  else
    echo "Not removed: $path is not there." >&2
    left=1
  fi
done <<EOF
$(files)
EOF

# The program's own folder, share/druvo, and the folders in it that the
# files lay in, and the folders the install made (at or below the prefix),
# where they are this DESTDIR's; the deepest first. Other folders (bin,
# share of a prefix that was there before) are not the install's.
folders=$(
  {
    files | while IFS= read -r file; do
      case $file in */share/druvo/*) ;; *) continue ;; esac
      root=${file%/share/druvo/*}/share/druvo
      folder=${file%/*}
      while :; do
        printf '%s\n' "$folder"
        [ "$folder" = "$root" ] && break
        folder=${folder%/*}
      done
    done
    [ "$own" = 0 ] || sed -n 's/^folder=//p' "$record"
  } | LC_ALL=C sort -ru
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
  echo "Some of what was installed is still there, or not $(under "$destdir"); $manifest still lists it for the next 'make uninstall'." >&2
  if [ "$own" = 0 ] && [ "$known" = 1 ]; then made_with " for the rest"; fi
  exit 1
fi
rm -f -- "$manifest" "$record"
