# Installs the Debian packages the project needs, only when some are missing.
# Sourced by run.sh and test.sh.

Z7_PACKAGES=(
  cmake ninja-build ccache g++ mold pkg-config
  qt6-base-dev qt6-base-dev-tools libxkbcommon-dev
  libtelnet-dev libzip-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick fonts-dejavu-core fonts-liberation
  dpkg-dev file lintian desktop-file-utils appstream iproute2 valgrind
  ansible-core python3-voluptuous python3-pycodestyle pylint yamllint python3-venv
)

z7_install_deps() {
  local missing=()
  local pkg
  for pkg in "${Z7_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

z7_build() {  # z7_build <build dir> <cmake args...>
  local dir=$1
  shift
  # ccache hits also for a checkout in another folder (a CI clone, a second worktree).
  export CCACHE_BASEDIR="$Z7_ROOT" CCACHE_NOHASHDIR=1
  # What ccache needs to cache sources compiled with a precompiled header.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  cmake -S "$Z7_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir"
}
