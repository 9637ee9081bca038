#!/usr/bin/env bash
# Runs a program with a file size limit of N KiB, so that its writes past it fail as on a full disk.
# Usage: with_file_size_limit.sh N program [arguments...]
# The limit's signal is ignored, so the write reports the error instead of ending the program;
# LUMETRA_FILE_SIZE_LIMIT tells the program the limit in bytes.
set -eu
limit_kib="$1"
shift
trap '' XFSZ
ulimit -f "$limit_kib"
export LUMETRA_FILE_SIZE_LIMIT=$((limit_kib * 1024))
exec "$@"
