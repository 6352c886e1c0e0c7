#!/usr/bin/env bash
# Makes the Windows installer from a finished Windows build and tries it as a
# person would, under Wine on a screen of its own (Xvfb) in a Wine folder of
# its own: a silent per-user install into a folder of the test, with
# Windows' own look, a desktop shortcut and the PATH asked for, the
# installed quillmere-cli.exe on the examples (the rows of the Linux build,
# with CR LF), the installed quillmere.exe until its window shows, then the
# silent uninstall: the program's files and its Start-menu entry go, the
# consolidated file it wrote beside itself stays.
#   check_windows_installer.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
if [ -z "${DISPLAY:-}" ]; then
  exec "$source/scripts/with-xvfb" "$0" "$@"
fi
work=$(mktemp -d)
export WINEPREFIX="$work/wine"
# A home of its own too: Wine's Desktop and Documents are folders of it.
export QUILLMERE_WINE_HOME="$work/home"
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "check_windows_installer: $*" >&2; exit 1; }
# The installed window is ended by the Wine server's end, which must not
# start it again.
wine() { QUILLMERE_WINE_TESTS= "$source/scripts/wine" "$@"; }
windows_path() { echo "Z:$1" | tr / '\\'; }

(cd "$build" && cpack -G NSIS -B "$work/out" >/dev/null)
installer=$(ls "$work"/out/Quillmere-*-win64.exe)
# Its pages carry the program's own pictures, made and found.
script="$work/out/_CPack_Packages/win64/NSIS/project.nsi"
for picture in MUI_WELCOMEFINISHPAGE_BITMAP MUI_HEADERIMAGE_BITMAP; do
  bitmap=$(sed -n "s/^!define $picture \"\(.*\)\"$/\1/p" "$script")
  [ -n "$bitmap" ] && [ "$(head -c 2 "$bitmap")" = BM ] || fail "the installer's $picture is no picture ($bitmap)"
done
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver -p
wine wineboot >/dev/null 2>&1 || true

target="$work/Programs/Quillmere"
# A PATH of the person's own, which the installer adds to and the
# uninstaller gives back as it was.
wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\Other;C:\Tools' /f >/dev/null
path_value() { wine reg query 'HKCU\Environment' /v Path | tr -d '\r' | awk '$1 == "Path" { print $3 }'; }
wine "$installer" /S /DESKTOP /ADDTOPATH "/D=$(windows_path "$target")" >/dev/null
for file in quillmere.exe quillmere-cli.exe quillmere-page-reader.exe quillmere-picture-reader.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
    libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll \
    tessdata/eng.traineddata tessdata/eng.traineddata-licence.txt licences/tesseract.txt licences/leptonica.txt \
    Uninstall.exe; do
  [ -f "$target/$file" ] || fail "the installer did not put $file in place"
done
[ ! -e "$target/platforms/qoffscreen.dll" ] || fail "the installer ships the tests' offscreen platform"
# The installed Qt, on the Windows platform, draws Windows' own controls: the
# window's tests asked from a copy of the installed folder.
if [ -f "$build/tests/quillmere_app_tests.exe" ]; then
  cp -r "$target" "$work/styled"
  cp "$build/tests/quillmere_app_tests.exe" "$build/tests/Qt6Test.dll" "$work/styled/"
  # Qt Test writes its results to a file under Wine: the console loses them.
  wine "$work/styled/quillmere_app_tests.exe" -platform windows -o "$(windows_path "$work/look.txt"),txt" \
    theWindowHasWindowsOwnLook >/dev/null 2>&1 || fail "the installed Qt does not draw Windows' look: $(cat "$work/look.txt")"
  grep -q '^PASS   : .*theWindowHasWindowsOwnLook' "$work/look.txt" || fail "the Windows look was not checked: $(cat "$work/look.txt")"
fi
[ "$(path_value)" = "C:\Other;C:\Tools;$(windows_path "$target")" ] || fail "the PATH is not the person's with the program's folder: $(path_value)"
users="$WINEPREFIX/drive_c/users"
desktop_shortcut=$(find -L "$users" -path '*/Desktop/Quillmere.lnk' 2>/dev/null | head -1)
[ -n "$desktop_shortcut" ] || fail "no desktop shortcut though /DESKTOP asked for one"
for extension in .pdf .csv .xls .xlsx; do
  wine reg query "HKCU\\Software\\Classes\\$extension\\OpenWithProgids" /v Quillmere.Statement >/dev/null 2>&1 ||
    fail "Quillmere is not offered under Open with for $extension"
  ! wine reg query "HKCU\\Software\\Classes\\$extension" /ve 2>/dev/null | tr -d '\r' | grep -q Quillmere ||
    fail "the installer made Quillmere the default program for $extension"
done
shortcut=$(find "$WINEPREFIX/drive_c/users" -path '*Start Menu/Programs/Quillmere/Quillmere.lnk' | head -1)
[ -n "$shortcut" ] || fail "no Start-menu entry"
grep -q -- --installed <<<"$(strings -el "$shortcut")" || fail "the Start-menu entry does not start the window with --installed"
size=$(wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmere' /v EstimatedSize |
  tr -d '\r' | awk '$1 == "EstimatedSize" { print $3 }')
# In KiB: the program with Qt is some tens of MiB.
[ -n "$size" ] && [ $((size)) -gt 10000 ] || fail "the uninstall entry has no EstimatedSize ($size)"

# The installed command line: its help for /?, and the consolidated file in
# Documents\Quillmere Output, as the window writes it, never in the program's
# hidden folder.
grep -q '^Usage: quillmere-cli' <<<"$(wine "$target/quillmere-cli.exe" '/?' | tr -d '\r')" || fail "/? shows no help"
cp "$source"/examples/dbs_statement.pdf "$source"/examples/ocbc_export.csv "$work/"
written=$(wine "$target/quillmere-cli.exe" --quiet "$(windows_path "$work/dbs_statement.pdf")" \
  "$(windows_path "$work/ocbc_export.csv")" | tr -d '\r')
[ ! -e "$target/Output" ] || fail "the installed quillmere-cli.exe wrote into the program's folder"
output=$(find -L "$users" -path '*/Documents/Quillmere Output/consolidated_statement_*.csv' 2>/dev/null | head -1)
[ -n "$output" ] || fail "the installed quillmere-cli.exe wrote no file into Documents\\Quillmere Output ($written)"
grep -q $'\r$' "$output" || fail "the file has no CR LF line ends"
[ "$(wc -l <"$output")" -eq 61 ] || fail "the file does not hold the examples' 60 rows"
if [ -x "$build/../default/quillmere-cli" ]; then
  linux=$("$build/../default/quillmere-cli" --quiet --output-dir "$work/linux" \
    "$work/dbs_statement.pdf" "$work/ocbc_export.csv")
  cmp -s <(tr -d '\r' <"$output") "$linux" || fail "the rows differ from the Linux build's"
fi

# A scanned statement, read from its pictures with the installed model.
cp "$source"/examples/ocbc_card_statement_scan.pdf "$work/"
scan=$(wine "$target/quillmere-cli.exe" --output-dir "$(windows_path "$work/scan")" \
  "$(windows_path "$work/ocbc_card_statement_scan.pdf")" 2>&1 | tr -d '\r')
grep -q '16 rows, 1 card, .*, read from pictures' <<<"$scan" || fail "the installed program did not read the scan: $scan"

# The installed window as its shortcut starts it, until it shows.
wine "$target/quillmere.exe" --installed >/dev/null 2>&1 &
window=$(timeout 60 xdotool search --sync --name '^Quillmere$' | head -1) || true
[ -n "$window" ] || fail "the installed quillmere.exe showed no window"
# Ends every Wine process, the window among them, so that no file is in use.
/usr/lib/wine/wineserver -k
sleep 1
/usr/lib/wine/wineserver -p

wine "$target/Uninstall.exe" /S >/dev/null
# The uninstaller goes on from a copy of itself, one file after another;
# wait until it has taken all it should (or a minute has passed).
uninstalled=(quillmere.exe quillmere-cli.exe quillmere-page-reader.exe quillmere-picture-reader.exe Qt6Core.dll platforms/qwindows.dll tessdata/eng.traineddata Uninstall.exe)
any_left() {
  local file
  for file in "${uninstalled[@]}"; do [ -e "$target/$file" ] && return 0; done
  [ -e "$shortcut" ] || [ -e "$desktop_shortcut" ]
}
for _ in $(seq 60); do any_left || break; sleep 1; done
for file in "${uninstalled[@]}"; do
  [ ! -e "$target/$file" ] || fail "the uninstaller left $file"
done
[ ! -e "$shortcut" ] || fail "the uninstaller left the Start-menu entry"
[ ! -e "$desktop_shortcut" ] || fail "the uninstaller left the desktop shortcut"
[ "$(path_value)" = 'C:\Other;C:\Tools' ] || fail "the uninstaller did not give the PATH back as it was: $(path_value)"
! wine reg query 'HKCU\Software\Classes\.pdf\OpenWithProgids' /v Quillmere.Statement >/dev/null 2>&1 ||
  fail "the uninstaller left Quillmere under Open with"
[ -f "$output" ] || fail "the uninstaller removed the consolidated file"
echo "installer $(basename "$installer"): $(stat -c %s "$installer") bytes"
