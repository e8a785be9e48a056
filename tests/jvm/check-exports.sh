#!/bin/sh
# Fails unless the library exports JNI_OnLoad and Java_* entry points and nothing else, and (given the protocol page)
# every entry point is documented there as "name(". Arguments: nm, library, optionally docs/host-protocol.md.
symbols=$("$1" -D --defined-only "$2" | awk '{print $3}')
echo "$symbols" | grep -qx 'JNI_OnLoad' || { echo "JNI_OnLoad is not exported"; exit 1; }
extra=$(echo "$symbols" | grep -Evx 'JNI_OnLoad|Java_[A-Za-z0-9_]+')
[ -z "$extra" ] || { echo "exported beyond the JNI entry points:"; echo "$extra"; exit 1; }
if [ -n "$3" ]; then
    # JNI escapes an underscore in a name as "_1", so the part after the last "_" is the method's name.
    undocumented=""
    for symbol in $(echo "$symbols" | grep '^Java_'); do
        grep -q "[ .]${symbol##*_}(" "$3" || undocumented="$undocumented $symbol"
    done
    [ -z "$undocumented" ] || { echo "not listed in $3:$undocumented"; exit 1; }
fi
echo "exports: $(echo "$symbols" | wc -l) JNI symbols"
