#!/usr/bin/env bash
# Builds the Debian package from a finished build and checks it: the files it
# installs, the packages it depends on, lintian and the AppStream validator
# without a word to say, the manual pages naming every option of --help, the
# window's X11 class that its menu entry names, and that the programs it
# installs run from where it puts them.
#   check_deb.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/quillmere_*.deb)

expected="./usr/bin/quillmere
./usr/bin/quillmere-cli
./usr/libexec/quillmere/quillmere-page-reader
./usr/libexec/quillmere/quillmere-picture-reader
./usr/share/applications/app.quillmere.quillmere.desktop
./usr/share/doc/quillmere/changelog.gz
./usr/share/doc/quillmere/copyright
./usr/share/doc/quillmere/examples/layouts/bank-with-header.toml
./usr/share/doc/quillmere/examples/layouts/bank-without-header.toml
./usr/share/doc/quillmere/examples/layouts/card-signed-amount.toml
./usr/share/icons/hicolor/scalable/apps/app.quillmere.quillmere.svg
./usr/share/man/man1/quillmere-cli.1.gz
./usr/share/man/man1/quillmere.1.gz
./usr/share/metainfo/app.quillmere.quillmere.metainfo.xml
./usr/share/quillmere/rules.toml"
actual=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort)
if [ "$actual" != "$expected" ]; then
  echo "the package holds other files than expected:"; echo "$actual"; exit 1
fi

# Errors and warnings fail; lintian's running as root is no fault of the package.
if ! lintian --tag-display-limit 0 --fail-on error,warning "$deb" >"$work/lintian" 2>&1; then
  grep -v 'running with root privileges' "$work/lintian"; echo "lintian found problems in the package"; exit 1
fi
[ "$(dpkg-deb -f "$deb" Recommends)" = xdg-utils ] || { echo "xdg-utils is not recommended"; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
for package in libpoppler libtesseract qt6-qpa-plugins libqt6widgets6 tesseract-ocr-eng; do
  case "$depends" in *"$package"*) ;; *) echo "Depends lacks $package: $depends"; exit 1 ;; esac
done

dpkg -x "$deb" "$work/root"
grep -qx 'Exec=quillmere --installed %F' "$work/root/usr/share/applications/app.quillmere.quillmere.desktop"
# Not even a pedantic note: each would be a line "P: ...", "I: ...", "W: ..." or "E: ...".
if ! validation=$(appstreamcli validate --pedantic --no-net \
    "$work/root/usr/share/metainfo/app.quillmere.quillmere.metainfo.xml" 2>&1) ||
    grep -qE '^[EWIP]: ' <<<"$validation"; then
  printf '%s\n' "$validation"; echo "the AppStream validator has something to say"; exit 1
fi

# Every option that --help lists has its entry in the manual page. (grep
# reads a here-string: a grep -q that stops at the first match would leave a
# writer to its pipe killed by SIGPIPE, which pipefail takes for failure.)
manual=$(zcat "$work/root/usr/share/man/man1/quillmere-cli.1.gz")
for option in $("$build/quillmere-cli" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
  escaped=$(printf '%s' "$option" | sed 's/-/\\-/g')
  grep -qF -- "$escaped" <<<"$manual" || { echo "the manual page of quillmere-cli lacks $option"; exit 1; }
done
desktop-file-validate "$work/root/usr/share/applications/app.quillmere.quillmere.desktop"

# The installed window's X11 class is the one its menu entry names, so that
# the desktop ties the window to the entry and its icon.
startup_class=$(sed -n 's/^StartupWMClass=//p' "$work/root/usr/share/applications/app.quillmere.quillmere.desktop")
window_class=$(XDG_CONFIG_HOME="$work/config" "$source/scripts/with-xvfb" \
  "$source/tests/package/window_class.sh" "$work/root/usr/bin/quillmere")
case "$window_class" in
  *", \"$startup_class\""*) ;;
  *) echo "the window's class is not $startup_class, as its menu entry says: $window_class"; exit 1 ;;
esac

# The installed command line reads the examples, its PDF pages read by the
# installed page reader.
written=$("$work/root/usr/bin/quillmere-cli" --quiet --output-dir "$work/Output" \
  "$source/examples/dbs_statement.pdf" "$source/examples/ocbc_export.csv")
[ "$(wc -l <"$written")" -eq 61 ] || { echo "the installed program wrote $(wc -l <"$written") lines"; exit 1; }
echo "1 passed, 0 failed"
