#!/bin/sh
# Writes stand-ins for the desktop's tools into WORKFOLDER/bin (to be put first on PATH): each appends
# its arguments, one a line, and then a line "--" to WORKFOLDER/TOOL.log, and succeeds.
#
#   recording-tools.sh WORKFOLDER TOOL...
set -eu
work=$1
shift
mkdir -p "$work/bin"
for tool in "$@"; do
  printf '#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done >> "%s/%s.log"\necho -- >> "%s/%s.log"\n' \
    "$work" "$tool" "$work" "$tool" > "$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
