#!/usr/bin/env bash
# Writes the Debian package of a build with cpack into a temporary folder and checks its
# control fields, its contents and that lintian reports no error and no warning.
set -euo pipefail
export LC_ALL=C.UTF-8
build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" ||
    { cat "$work/cpack.log" >&2; exit 1; }
deb=$work/sendaro_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { echo "FAIL: cpack wrote no $deb" >&2; ls "$work" >&2; exit 1; }

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}
field() { dpkg-deb --field "$deb" "$1"; }

[[ $(field Package) == sendaro ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Section) == science && $(field Priority) == optional ]] ||
    fail "Section/Priority: $(field Section)/$(field Priority)"
[[ $(field Recommends) == *fonts-nanum* ]] || fail "Recommends: $(field Recommends)"
# dpkg-shlibdeps names the libraries both programs link to.
for library in libc6 libstdc++6 libshp libqt6core6 libqt6widgets6; do
    [[ $(field Depends) == *"$library"* ]] || fail "Depends lacks $library: $(field Depends)"
done

# Every entry owned by root, programs executable, nothing outside /usr.
contents=$(dpkg-deb --contents "$deb")
awk '$2 != "root/root" { print "FAIL: not owned by root: " $0; bad = 1 } END { exit bad }' \
    <<<"$contents" >&2 || failed=1
for program in Sendaro sendaro-convert; do
    grep -qE "^-rwxr-xr-x .* \./usr/bin/$program$" <<<"$contents" ||
        fail "/usr/bin/$program missing or not executable"
done
grep -vE ' \./(usr/.*)?$' <<<"$contents" >&2 && fail "entries outside /usr"

# lintian's errors and warnings fail; the information tags that stay are in the README.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
    { fail "lintian reports errors or warnings"; cat "$work/lintian.log" >&2; }

[[ $failed -eq 0 ]] && echo "package $(basename "$deb") checked"
exit "$failed"
