#!/usr/bin/env bash
# Stages `cmake --install` of a build into a temporary prefix and checks what a packaged
# install holds: exactly the expected files, the converter's manual page against its --help,
# the desktop entry, the AppStream data and the bash completion of sendaro-convert.
set -euo pipefail
export LC_ALL=C.UTF-8
build=$1 app_id=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
cmake --install "$build" --prefix "$root/usr" >/dev/null

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}
# Compares two texts given as arguments; a difference fails the check named first.
same() {
    if [[ "$2" != "$3" ]]; then
        fail "$1"
        diff <(echo "$2") <(echo "$3") >&2 || true
    fi
}

# --- the files -------------------------------------------------------------------------------
expected=(
    usr/bin/Sendaro
    usr/bin/sendaro-convert
    usr/share/applications/sendaro.desktop
    usr/share/bash-completion/completions/sendaro-convert
    usr/share/doc/sendaro/changelog.gz
    usr/share/doc/sendaro/copyright
    usr/share/man/man1/Sendaro.1.gz
    usr/share/man/man1/sendaro-convert.1.gz
    "usr/share/metainfo/$app_id.metainfo.xml"
    usr/share/icons/hicolor/scalable/apps/sendaro.svg
)
for size in 16 24 32 48 256; do
    expected+=("usr/share/icons/hicolor/${size}x$size/apps/sendaro.png")
done
same "installed files" "$(printf '%s\n' "${expected[@]}" | sort)" \
    "$(cd "$root" && find . -type f -printf '%P\n' | sort)"
for program in Sendaro sendaro-convert; do
    [[ -x $root/usr/bin/$program ]] || fail "$program is not executable"
done
for packed in "$root"/usr/share/man/man1/*.gz "$root"/usr/share/doc/sendaro/changelog.gz; do
    gzip -t "$packed" || fail "$packed is not gzip"
done

# --- manual pages ----------------------------------------------------------------------------
converter=$root/usr/bin/sendaro-convert
# The option names in the option column (up to the first two blanks) of option lines.
option_names() {
    sed -nE 's/^[[:blank:]]+(-[^[:blank:]].*)$/\1/p' | sed -E 's/  .*//' |
        grep -oE '(^|[ ,])--?[A-Za-z0-9?][-A-Za-z0-9]*|(^|[ ,])--( |$)' | tr -d ' ,'
}
# help2man puts each option of --help in a .TP item; the line after .TP names it.
man_option_lines() {
    zcat "$1" | sed -n '/^\.TP/{n;p}' | sed -E 's/\\f[BIRP]//g; s/\\[,/]//g; s/\\-/-/g; s/^/  /'
}
same "options of the manual page and of --help" \
    "$("$converter" --help | option_names)" \
    "$(man_option_lines "$root/usr/share/man/man1/sendaro-convert.1.gz" | option_names)"
[[ -n $("$converter" --help | option_names) ]] || fail "no option found in --help"
# --help's "Usage:" and "Examples:" become the page's SYNOPSIS and EXAMPLES; the exit status
# comes from the page's include file.
same "sections of the manual page of sendaro-convert" \
    "NAME SYNOPSIS DESCRIPTION OPTIONS \"EXIT STATUS\" EXAMPLES \"SEE ALSO\"" \
    "$(zcat "$root/usr/share/man/man1/sendaro-convert.1.gz" | sed -n 's/^\.SH //p' | paste -sd' ')"
# Every text that names the version names the program's.
same "version of sendaro-convert" "sendaro-convert $version" "$("$converter" --version)"
same "version in the manual pages" "Sendaro $version
sendaro-convert $version" "$(zcat "$root"/usr/share/man/man1/*.gz | sed -nE 's/^\.TH .*"([^"]+ [0-9.]+)".*/\1/p')"
same "newest changelog entry" "sendaro ($version)" \
    "$(zcat "$root/usr/share/doc/sendaro/changelog.gz" | head -1 | cut -d' ' -f1,2)"
same "newest AppStream release" "$version" \
    "$(grep -oE '<release version="[^"]+"' "$root/usr/share/metainfo/$app_id.metainfo.xml" |
        head -1 | cut -d'"' -f2)"
for page in "$root"/usr/share/man/man1/*.gz; do
    # The check lintian makes: groff's and man's warnings while formatting the page.
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    same "warnings formatting $page" "" "$warnings"
done

# --- desktop entry and AppStream data ----------------------------------------------------------
desktop-file-validate "$root/usr/share/applications/sendaro.desktop" ||
    fail "desktop entry not valid"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" >/dev/null ||
    fail "AppStream metainfo not valid"

# --- bash completion -------------------------------------------------------------------------
completion=$root/usr/share/bash-completion/completions/sendaro-convert
bash -n "$completion" || fail "the completion script has a syntax error"
# Prints, sorted, what completing the last of the given words offers, in the current folder,
# with the staged programs first on PATH.
complete_words() {
    PATH="$root/usr/bin:$PATH" bash -c '
        source /usr/share/bash-completion/bash_completion
        source "$1"
        shift
        COMP_WORDS=(sendaro-convert "$@")
        COMP_CWORD=$#
        COMP_LINE="${COMP_WORDS[*]}"
        COMP_POINT=${#COMP_LINE}
        _sendaro_convert sendaro-convert "${COMP_WORDS[COMP_CWORD]}" \
            "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}"' completion "$completion" "$@" | sed '/^$/d' | sort
}
folder=$work/files
mkdir -p "$folder/roads" "$folder/rivers"
touch "$folder"/{bridges.shp,PALACES.SHP,bridges.shx,bridges.dbf,notes.txt,old.kml,old.kmz,-dash.shp}
touch "$folder"/{download.zip,OTHER.ZIP}
cd "$folder"

help_options=$("$converter" --help | option_names | grep -vx -- -- | sort)
if grep -qx -- --full <<<"$help_options"; then
    same "completing --fu" "--full" "$(complete_words --fu)"
fi
same "completing --qu" "--quiet" "$(complete_words --qu)"
same "completing -" "$help_options" "$(complete_words -)"
cases=(
    # words...                   | expected, one per line as %s\n of the fields after |
    "''                           | -dash.shp OTHER.ZIP PALACES.SHP bridges.shp download.zip rivers roads"
    "bridges.shp ''               | old.kml old.kmz rivers roads"
    "-o roads bridges.shp ''      | -dash.shp OTHER.ZIP PALACES.SHP bridges.shp download.zip rivers roads"
    "-o ''                        | rivers roads"
    "-o r                         | rivers roads"
    "--output-dir=ri              | rivers"
    "-q --progress b              | bridges.shp"
    "-j ''                        |"
    "--jobs 4 bridges.shp ''      | old.kml old.kmz rivers roads"
    "-- -                         | -dash.shp"
    "--geometry ''                | lines native"
    "--geometry l                 | lines"
    "--geometry lines bridges.shp '' | old.kml old.kmz rivers roads"
    "notes.txt old.kml PALACES.SHP --no-pro | --no-progress"
)
for case in "${cases[@]}"; do
    eval "words=(${case%%|*})"
    read -ra offered <<<"${case#*|}"
    same "completing: ${case%%|*}" "$(printf '%s\n' "${offered[@]}" | sort)" \
        "$(complete_words "${words[@]}")"
done

[[ $failed -eq 0 ]] && echo "install tree checked"
exit "$failed"
