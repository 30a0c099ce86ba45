# SPDX-License-Identifier: MIT
# The Debian packages Boomforge needs, by what needs them; sourced by
# scripts/run (runtime + build) and scripts/test (all three).

# What the installed program needs to run (the libraries come with the
# -dev packages below, or with a distribution's own package).
BOOMFORGE_RUNTIME_PACKAGES=(
  fonts-liberation2
)

BOOMFORGE_BUILD_PACKAGES=(
  cmake
  ninja-build
  g++
  pkg-config
  qt6-base-dev
  qt6-svg-dev
  libsdl2-dev
  libfftw3-dev
  zlib1g-dev
  libnlopt-cxx-dev
  libsndfile1-dev
  libsamplerate0-dev
)

# Tests, benchmarks, the sanitizer build, the fuzzer and the metadata checks.
BOOMFORGE_TEST_PACKAGES=(
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libfftw3-dev
  clang
  libclang-rt-dev
  man-db
  appstream
  desktop-file-utils
  fluidsynth
  hydrogen
)

# boomforge_install_deps GROUP... installs what is missing of the groups
# (runtime, build, test).
boomforge_install_deps() {
  local wanted=()
  local group
  for group in "$@"; do
    case "$group" in
      runtime) wanted+=("${BOOMFORGE_RUNTIME_PACKAGES[@]}") ;;
      build) wanted+=("${BOOMFORGE_BUILD_PACKAGES[@]}") ;;
      test) wanted+=("${BOOMFORGE_TEST_PACKAGES[@]}") ;;
      *) echo "deps.sh: unknown group $group" >&2; exit 1 ;;
    esac
  done
  local missing=()
  local p
  for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo="sudo"
    else
      echo "Some packages are missing. Run as root:" >&2
      echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
      exit 1
    fi
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
