#!/bin/sh
# Compiler launcher: compile-with.sh <compiler> [<cache program>] -- <the build's compiler> <arguments...>
# Runs the arguments with the given compiler (through the cache program when one is given) in place of the
# build's own compiler.
compiler=$1
shift
cache=
if [ "$1" != "--" ]; then
  cache=$1
  shift
fi
shift 2
exec $cache "$compiler" "$@"
