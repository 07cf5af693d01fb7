#!/bin/sh
# cmake --install into a fresh prefix puts everything where users look for it, and the
# installed catcheck passes the installed sample catalogue clean, and the installed catfind
# finds in it. The second and third arguments say whether catmake and catfind (with catweb)
# were built (without-catmake, without-catfind where their libraries were missing).
set -eu
build=$1
catmake=${2:-with-catmake}
catfind=${3:-with-catfind}
prefix=$(mktemp -d "${TMPDIR:-/tmp}/catbrowse-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
tool_files=
[ "$catmake" = with-catmake ] && tool_files="bin/catmake share/man/man1/catmake.1.gz"
[ "$catfind" = with-catfind ] && tool_files="$tool_files bin/catfind share/man/man1/catfind.1.gz bin/catweb
    share/man/man1/catweb.1.gz"
for file in bin/catbrowse bin/catcheck $tool_files share/man/man1/catbrowse.1.gz \
            share/man/man1/catcheck.1.gz share/man/man5/katalog.5.gz \
            share/doc/catbrowse/README.md share/doc/catbrowse/changelog.gz \
            share/doc/catbrowse/copyright share/doc/catbrowse/examples/katalog.txt \
            share/doc/catbrowse/examples/source/handbook.md; do
    [ -e "$prefix/$file" ] || { echo "missing after install: $file"; exit 1; }
done
# The sample keeps its CR LF line ends through the install: as many CRs as LFs.
sample="$prefix/share/doc/catbrowse/examples/katalog.txt"
crs=$(tr -dc '\r' < "$sample" | wc -c)
lfs=$(tr -dc '\n' < "$sample" | wc -c)
if [ "$crs" -eq 0 ] || [ "$crs" -ne "$lfs" ]; then
    echo "examples/katalog.txt lost its CR LF line ends ($crs CR, $lfs LF)"
    exit 1
fi
"$prefix/bin/catcheck" "$prefix/share/doc/catbrowse/examples"
"$prefix/bin/catcheck" --version
if [ "$catfind" = with-catfind ]; then
    (cd "$prefix/share/doc/catbrowse/examples" && "$prefix/bin/catfind" -q -i catbrowse)
fi
