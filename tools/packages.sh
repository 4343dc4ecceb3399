# Debian packages the build needs, shared by ./run and ./test.
BUILD_PACKAGES=(
    ca-certificates g++ cmake make pkg-config
    libshp-dev libcli11-dev zlib1g-dev libminizip-dev libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev fonts-nanum
)
TEST_PACKAGES=(locales python3 unzip)
