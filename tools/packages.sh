# Debian packages the build needs, shared by ./run and ./test.
BUILD_PACKAGES=(
    ca-certificates g++ cmake make pkg-config
    libshp-dev libproj-dev proj-data proj-bin libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev fonts-nanum
)
TEST_PACKAGES=(locales)
