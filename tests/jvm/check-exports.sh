#!/bin/sh
# Fails unless the library exports JNI_OnLoad and Java_* entry points and nothing else. Arguments: nm, library.
symbols=$("$1" -D --defined-only "$2" | awk '{print $3}')
echo "$symbols" | grep -qx 'JNI_OnLoad' || { echo "JNI_OnLoad is not exported"; exit 1; }
extra=$(echo "$symbols" | grep -Evx 'JNI_OnLoad|Java_[A-Za-z0-9_]+')
[ -z "$extra" ] || { echo "exported beyond the JNI entry points:"; echo "$extra"; exit 1; }
echo "exports: $(echo "$symbols" | wc -l) JNI symbols"
