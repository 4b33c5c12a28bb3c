#!/bin/sh
# The crash-time check (scripts/check-crash-time.sh) against small libraries made here: it passes a
# library that calls only what a crash may call, and fails one that allocates or locks, itself or through
# an object below it that it calls into, naming the object and the call. An object below that nothing
# calls is not taken in.
#
#   run.sh CHECK_SCRIPT WORK_DIR
set -eu
check=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work"

object() {  # object NAME SOURCE
  printf '%s\n' "$2" > "$1.c"
  cc -c -O0 -o "$1.o" "$1.c"
}
object writes '#include <unistd.h>
void record(void) { write(2, "x", 1); }'
object allocates '#include <stdlib.h>
void* record_copy(void) { return malloc(8); }'
object calls_below 'void read_below(void);
void record_below(void) { read_below(); }'
object locks '#include <pthread.h>
static pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
void read_below(void) { pthread_mutex_lock(&m); }'
object unreached '#include <stdlib.h>
void never_called(void) { free(malloc(1)); }'
ar rc libclean.a writes.o
ar rc libmalloc.a writes.o allocates.o
ar rc libcaller.a calls_below.o
ar rc libbelow.a locks.o
ar rc libunreached.a unreached.o

failures=0
expect() {  # expect STATUS TEXT -- ARCHIVES...
  status=$1; text=$2; shift 3
  got=0
  sh "$check" "$@" > out.txt 2>&1 || got=$?
  if [ "$got" -ne "$status" ] || { [ -n "$text" ] && ! grep -qF -- "$text" out.txt; }; then
    echo "FAILED: check-crash-time.sh $* gave status $got (wanted $status with \"$text\"):"
    cat out.txt
    failures=$((failures + 1))
  fi
}
expect 0 "" -- libclean.a
expect 0 "" -- libclean.a libunreached.a
expect 1 "libmalloc.a[allocates.o]: calls malloc" -- libmalloc.a
expect 1 "libbelow.a[locks.o]: calls pthread_mutex_lock" -- libcaller.a libbelow.a
expect 2 "cannot read" -- absent.a
[ "$failures" -eq 0 ] && echo "crash-time check: every case as expected"
[ "$failures" -eq 0 ]
