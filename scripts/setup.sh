#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need (idempotent,
# non-interactive). Runs as root, or through sudo when available.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache git
  qt6-base-dev libqt6opengl6-dev
  libsqlite3-dev libsqlitecpp-dev libkainjow-mustache-dev libxlsxwriter-dev libzip-dev
  libsodium-dev libcurl4-openssl-dev libfmt-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-utils libxml2-dev poppler-utils xvfb xauth fonts-dejavu-core
  locales qt6-translations-l10n openbox unzip x11-utils clang-format
  libpq-dev postgresql
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  # The server package is for the tests' private servers (scripts/pg-test-server.sh): no
  # cluster of its own running on this machine.
  if ! dpkg-query -W -f='${Status}' postgresql-common 2>/dev/null | grep -q "install ok installed"; then
    $SUDO mkdir -p /etc/postgresql-common
    echo "create_main_cluster = false" | $SUDO tee /etc/postgresql-common/createcluster.conf >/dev/null
  fi
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The interface tests run once under a Portuguese locale: amounts must not follow it.
if ! locale -a 2>/dev/null | grep -qi '^pt_PT\.utf8$'; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO sed -i 's/^# *pt_PT.UTF-8 UTF-8/pt_PT.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^pt_PT.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_PT.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
