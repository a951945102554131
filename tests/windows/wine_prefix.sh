#!/bin/sh
# wine_prefix.sh WINE64 PREFIX: makes the Wine prefix the tests run in (once; about
# half a minute). No Mono or Gecko: the programs need neither.
set -eu
wine64=$1 prefix=$2
[ -f "$prefix/system.reg" ] && exit 0
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" "$wine64" wineboot --init >/dev/null 2>&1
WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
[ -f "$prefix/system.reg" ]
