#!/bin/sh
# Checks that the code a crash runs calls nothing that allocates or locks: at the moment of a crash the
# allocator's and the loader's locks may be held by the very thread that crashed, so one such call can
# hang the process instead of recording the crash.
#
#   check-crash-time.sh LIBRARY [BELOW...]
#
# Every object of the static library LIBRARY is checked, and every object of the libraries BELOW it that
# the checked objects call into (a static link takes in exactly those), however deep. An object fails
# with each forbidden function it calls: the allocator (malloc and its kin, operator new and delete,
# thrown exceptions), locks (mutexes, read-write locks, the guard of a local static), the loader
# (dlopen, dlsym, dladdr, dl_iterate_phdr) and the C library's buffered streams.
#
# Exit status: 0 when nothing forbidden is called, 1 otherwise (the offenders on standard error), 2 on
# bad use or an unreadable library.
set -eu
if [ $# -lt 1 ]; then
  echo "usage: check-crash-time.sh LIBRARY [BELOW...]" >&2
  exit 2
fi
nm=${NM:-nm}
library=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# "archive[object]: symbol type ..." for every symbol of every archive; an object is named by both.
for archive in "$@"; do
  if ! "$nm" -A -P "$archive" > "$tmp/one" 2> "$tmp/error"; then
    echo "check-crash-time: cannot read $archive: $(cat "$tmp/error")" >&2
    exit 2
  fi
  cat "$tmp/one" >> "$tmp/symbols"
done

awk -v library="$library" '
  function forbidden(s) {
    return s ~ /^(malloc|calloc|realloc|reallocarray|free|posix_memalign|aligned_alloc|memalign|valloc|pvalloc|strdup|strndup|asprintf|vasprintf)$/ ||
           s ~ /^_Zn[wa]/ || s ~ /^_Zd[la]/ ||
           s ~ /^__cxa_(allocate_exception|throw|guard_acquire)$/ ||
           s ~ /^(pthread_mutex_|pthread_rwlock_|pthread_spin_lock|pthread_once|__pthread_once)/ ||
           s ~ /^(dlopen|dlmopen|dlsym|dlvsym|dladdr|dladdr1|dlinfo|dl_iterate_phdr)$/ ||
           s ~ /^(printf|fprintf|vprintf|vfprintf|puts|fputs|fputc|putc|putchar|fwrite|fopen|fdopen|fclose|fflush|fread|fgets|getline)$/
  }
  {
    object = $1; sub(/:$/, "", object)
    symbol = $2; type = $3
    archive = object; sub(/\[.*$/, "", archive)
    if (type ~ /^[Uvw]$/) {
      # Undefined, or a weak reference (lower-case v and w are undefined weak symbols).
      needs[object] = needs[object] " " symbol
    } else if (type ~ /^[TDBRVWiuCGS]$/) {
      # A global (or weak) definition: what a call from another object can reach.
      if (!(symbol in definer)) definer[symbol] = object
    }
    if (archive == library) checked[object] = 1
  }
  END {
    # Objects the checked ones call into, until no new one comes.
    do {
      added = 0
      for (object in checked) {
        n = split(needs[object], wanted, " ")
        for (i = 1; i <= n; ++i) {
          d = definer[wanted[i]]
          if (d != "" && !(d in checked)) { checked[d] = 1; added = 1 }
        }
      }
    } while (added)
    failed = 0
    for (object in checked) {
      n = split(needs[object], wanted, " ")
      for (i = 1; i <= n; ++i) {
        if (forbidden(wanted[i])) {
          print object ": calls " wanted[i] > "/dev/stderr"
          failed = 1
        }
      }
    }
    if (failed) {
      print "check-crash-time: the code a crash runs must call nothing that allocates or locks (see above)" > "/dev/stderr"
      exit 1
    }
  }
' "$tmp/symbols"
