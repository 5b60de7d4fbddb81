# Sourced by run-suite, run-tests and bench/run: makes sure the Debian packages
# the build and the tests need are there (as root it installs what is missing;
# otherwise it prints the one apt-get line to run and stops), and builds.
vesko_need_packages() {
  local pkgs="cmake g++ make libgtest-dev libpng-dev unifont"
  local missing=""
  for p in $pkgs; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ]; then
    echo "installing:$missing" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq $missing || {
      echo "could not install:$missing" >&2
      exit 1
    }
  else
    echo "these Debian packages are missing; install them first with:" >&2
    echo "  sudo apt-get install$missing" >&2
    exit 1
  fi
}

vesko_build() {  # vesko_build BUILD_DIR [cmake options...]
  local dir=$1
  shift
  cmake -S "$VESKO_ROOT" -B "$dir" "$@" >/dev/null || exit 1
  cmake --build "$dir" -j "$(nproc)" || exit 1
}

vesko_build_suite() {  # vesko_build_suite BUILD_DIR: only what a run needs, on one line
  local dir=$1 out
  printf 'building the suite ... '
  if ! out=$({ cmake -S "$VESKO_ROOT" -B "$dir" &&
    cmake --build "$dir" -j "$(nproc)" --target suite; } 2>&1); then
    printf 'failed:\n'
    printf '%s\n' "$out" >&2
    exit 1
  fi
  printf 'done\n'
}
