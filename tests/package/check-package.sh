#!/usr/bin/env bash
# Builds the Debian package from a build folder (as scripts/package does) and checks what
# it holds: the file list and modes, the control fields, that every library the programs
# load is a dependency, the desktop entry, the manual pages, and that the packed programs
# run and answer --version without a display.
#
# usage: check-package.sh BUILD-DIR
set -uo pipefail

build=$(cd "$1" && pwd)
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-query desktop-file-validate file gzip objdump \
    ldconfig update-mime-database; do
    if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/sbin/$tool" ]; then
        echo "FAIL: $tool is missing (bash scripts/install-deps installs it)" >&2
        exit 1
    fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if ! cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log" >&2
    echo "FAIL: cpack could not build the package" >&2
    exit 1
fi
shopt -s nullglob
debs=("$tmp"/out/mosaikon_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
    ls -l "$tmp/out" >&2
    echo "FAIL: expected one mosaikon_*.deb, found ${#debs[@]}" >&2
    exit 1
fi
deb=${debs[0]}
echo "package: $(basename "$deb")"

root="$tmp/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb cannot unpack the package" >&2; exit 1; }
field() { dpkg-deb -f "$deb" "$1"; }
# The package that owns a path. Whole outputs are taken before they are cut: under pipefail a
# reader that stops early (head, grep -q) can end the writer with SIGPIPE and fail the pipe.
first_owner() {
    local owners
    owners=$(dpkg-query -S "$1" 2>/dev/null) || true
    owners=${owners%%$'\n'*}
    echo "${owners%%:*}"
}

# --- The files, their owners and modes.
expected_files="./usr/bin/mosaikon
./usr/bin/mosaikon-cli
./usr/share/applications/mosaikon.desktop
./usr/share/doc/mosaikon/README.md
./usr/share/doc/mosaikon/copyright
./usr/share/icons/hicolor/64x64/apps/mosaikon.png
./usr/share/icons/hicolor/scalable/apps/mosaikon.svg
./usr/share/man/man1/mosaikon-cli.1.gz
./usr/share/man/man1/mosaikon.1.gz
./usr/share/mime/packages/mosaikon-project.xml"
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | sort)
if [ "$files" != "$expected_files" ]; then
    fail "file list differs:"
    diff <(echo "$expected_files") <(echo "$files") >&2
fi
while read -r mode owner _ _ _ path _; do
    [ "$owner" = "root/root" ] || fail "$path is owned by $owner"
    case "$mode:$path" in
    d*) [ "$mode" = "drwxr-xr-x" ] || fail "folder $path has mode $mode" ;;
    *:./usr/bin/*) [ "$mode" = "-rwxr-xr-x" ] || fail "$path has mode $mode" ;;
    *) [ "$mode" = "-rw-r--r--" ] || fail "$path has mode $mode" ;;
    esac
done <<<"$listing"

# --- The programs run from the package, without a display, and agree on the version.
for program in mosaikon mosaikon-cli; do
    binary="$root/usr/bin/$program"
    [ -x "$binary" ] || continue
    kind=$(file -b "$binary")
    [[ "$kind" == *", stripped"* ]] || fail "$program is not stripped"
    version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$binary" --version 2>&1)
    [ "$version" = "$program $(field Version | sed 's/-[^-]*$//')" ] ||
        fail "$program --version says '$version', the package is $(field Version)"
done

# --- Control fields.
[ "$(field Package)" = "mosaikon" ] || fail "Package is '$(field Package)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "Architecture is '$(field Architecture)'"
[ "$(field Recommends)" = "fonts-wine" ] || fail "Recommends is '$(field Recommends)'"
[ "$(field Section)" = "graphics" ] || fail "Section is '$(field Section)'"
[ -n "$(field Installed-Size)" ] || fail "no Installed-Size"
description=$(field Description)
[[ "${description%%$'\n'*}" == *"Commodore 64"* ]] || fail "the description's first line"

# Every shared library a packed program loads must come from a package in Depends.
depends=" $(field Depends | sed 's/([^)]*)//g; s/[,|]/ /g') "
[ "$depends" != "  " ] || fail "Depends is empty"
for program in mosaikon mosaikon-cli; do
    binary="$root/usr/bin/$program"
    [ -f "$binary" ] || continue
    for soname in $(objdump -p "$binary" | awk '$1 == "NEEDED" {print $2}'); do
        path=$(/sbin/ldconfig -p | awk -v s="$soname" '$1 == s && /x86-64|64bit/ {print $NF; exit}')
        [ -n "$path" ] || path=$(/sbin/ldconfig -p | awk -v s="$soname" '$1 == s {print $NF; exit}')
        if [ -z "$path" ]; then
            fail "$program needs $soname, which this system does not have"
            continue
        fi
        owner=$(first_owner "$(readlink -f "$path")")
        [ -n "$owner" ] || owner=$(first_owner "$path")
        if [ -z "$owner" ]; then
            fail "no package owns $path ($soname of $program)"
        elif [[ "$depends" != *" $owner "* ]]; then
            fail "$program needs $soname from $owner, which is not in Depends: $(field Depends)"
        fi
    done
done

# The converter carries the C++ runtime inside itself: its licence text must travel too.
cli="$root/usr/bin/mosaikon-cli"
if [ -f "$cli" ] && ! grep -q 'NEEDED *libstdc++' <<<"$(objdump -p "$cli")"; then
    grep -q 'GCC RUNTIME LIBRARY EXCEPTION' "$root/usr/share/doc/mosaikon/copyright" ||
        fail "mosaikon-cli links libstdc++ statically but the copyright file lacks its exception"
fi
grep -q 'License: BSD-3-clause' "$root/usr/share/doc/mosaikon/copyright" ||
    fail "the copyright file lacks CLI11's licence"

# --- The desktop entry: valid, its command and icon are in the package.
entry="$root/usr/share/applications/mosaikon.desktop"
if [ -f "$entry" ]; then
    desktop-file-validate "$entry" >&2 || fail "desktop-file-validate rejects the desktop entry"
    exec_line=$(sed -n 's/^Exec=//p' "$entry")
    command=${exec_line%% *}
    [ -x "$root/usr/bin/$command" ] || fail "the desktop entry runs '$command', not in /usr/bin"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    ls "$root"/usr/share/icons/hicolor/*/apps/"$icon".* >/dev/null 2>&1 ||
        fail "the desktop entry's icon '$icon' is not in the package"
fi

# --- The project files' type: *.mosaikon is known to the MIME database by the package's
# definition, and the desktop entry opens that type.
mime="$root/usr/share/mime/packages/mosaikon-project.xml"
if [ -f "$mime" ] && command -v update-mime-database >/dev/null 2>&1; then
    mkdir -p "$tmp/mime/packages"
    cp "$mime" "$tmp/mime/packages/"
    update-mime-database "$tmp/mime" >&2 || fail "update-mime-database rejects $mime"
    grep -qx 'application/x-mosaikon-project:\*\.mosaikon' "$tmp/mime/globs" ||
        fail "the MIME database does not know *.mosaikon as application/x-mosaikon-project"
    grep -q '^MimeType=.*application/x-mosaikon-project;' "$entry" ||
        fail "the desktop entry does not open application/x-mosaikon-project"
fi

# --- Manual pages: made from each program's --help; every option it lists is in the page.
for program in mosaikon mosaikon-cli; do
    page="$root/usr/share/man/man1/$program.1.gz"
    [ -f "$page" ] || continue
    text=$(gzip -dc "$page") || { fail "$page is not gzip"; continue; }
    upper=$(tr '[:lower:]' '[:upper:]' <<<"$program")
    grep -q "^\.TH \"\?$upper\"\? \"\?1\"\?" <<<"$text" || fail "$program.1 has no .TH $upper 1"
    name_line=$(sed -n '/^\.SH NAME/{n;p;q}' <<<"$text" | sed 's/\\-/-/g')
    [[ "$name_line" == "$program - "* ]] || fail "$program.1 NAME line is '$name_line'"
    options=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --help |
        grep -o -- '--[a-z][a-z-]*' | sort -u)
    [ -n "$options" ] || fail "$program --help lists no options"
    for option in $options; do
        grep -qF -- "$(sed 's/-/\\-/g' <<<"$option")" <<<"$text" || fail "$program.1 lacks $option"
    done
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package checks passed"
