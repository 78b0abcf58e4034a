# What the Windows build and its tests share: the Debian packages they need,
# the cache of Qt and the libraries built for MinGW, and the folders.
# Sourced by build.sh and test.sh after scripts/deps.sh.

Z7WIN_PACKAGES=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  wine64 wine nsis dpkg-dev xz-utils
)

# Qt for MinGW must match the host's Qt, whose moc, rcc and uic the cross
# build uses.
Z7WIN_QT_VERSION=6.4.2
Z7WIN_GCC_VERSION=12
# A second run finds Qt and the libraries here and builds only the project.
Z7WIN_CACHE="${Z7WIN_CACHE:-$HOME/.cache/z7config/mingw-gcc$Z7WIN_GCC_VERSION-qt$Z7WIN_QT_VERSION}"
Z7WIN_QT="$Z7WIN_CACHE/qt"       # Qt's qtbase, installed
Z7WIN_DEPS="$Z7WIN_CACHE/deps"   # libtelnet, libzip, cpp-httplib, GoogleTest
Z7WIN_BUILD="$Z7_ROOT/build/windows"
Z7WIN_DIST="$Z7WIN_BUILD/dist"   # the programs with every DLL they need

z7win_install_deps() {
  local missing=() pkg
  for pkg in "${Z7WIN_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# True when Qt for MinGW is built and installed in the cache (the other
# libraries take a minute or two).
z7win_qt_cached() {
  [ -f "$Z7WIN_QT/.z7-stamp" ]
}

# The Wine prefix of the tests: one of their own, never the user's.
z7win_wine_env() {
  export WINEPREFIX="$Z7WIN_BUILD/wineprefix"
  export WINEARCH=win64
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    echo "Creating the Wine prefix $WINEPREFIX" >&2
    wineboot --init >/dev/null 2>&1
    wineserver --wait
  fi
}

# Ends the Wine session of the prefix and every program in it.
z7win_end_session() {
  wineserver -k 2>/dev/null || true
  wineserver --wait 2>/dev/null || true
}

# A fresh Wine session that stays until it is ended: its server, and the
# system programs Wine starts with the first program. Two programs that
# start together in a session not yet up can hang when they end, so one
# program runs alone first.
z7win_fresh_session() {
  z7win_end_session
  wineserver -p || echo "wineserver -p: the session does not stay" >&2
  wine cmd /c exit >/dev/null 2>&1 || echo "the first program of the Wine session failed ($?)" >&2
}
