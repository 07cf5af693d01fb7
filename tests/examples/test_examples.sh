#!/bin/sh
# The sample catalogue in examples/ is catmake's output of examples/source/handbook.md: a fresh
# run, with nothing to warn of, gives every file byte for byte, and examples/ holds no other
# .txt file.
#     sh tests/examples/test_examples.sh build/catmake/catmake .
set -u
catmake=$1
examples=$2/examples
work=$(mktemp -d "${TMPDIR:-/tmp}/catbrowse-examples.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
out=$work/catalogue

"$catmake" -o "$out" "$examples/source/handbook.md" 2>"$work/messages"
code=$?
cat "$work/messages"
if [ "$code" -ne 0 ]; then
    echo "catmake ended with $code on $examples/source/handbook.md: it must build it cleanly"
    exit 1
fi

status=0
for made in "$out"/*; do
    name=${made##*/}
    if [ ! -e "$examples/$name" ]; then
        echo "examples/$name is missing: catmake writes it"
        status=1
    elif ! cmp "$made" "$examples/$name"; then
        echo "examples/$name is not what catmake writes"
        status=1
    fi
done
for kept in "$examples"/*.txt; do
    [ -e "$kept" ] || continue
    name=${kept##*/}
    if [ ! -e "$out/$name" ]; then
        echo "examples/$name is not catmake's: it writes no such file"
        status=1
    fi
done
if [ "$status" -ne 0 ]; then
    echo "to rebuild the sample: build/catmake/catmake -o examples examples/source/handbook.md"
fi
exit "$status"
