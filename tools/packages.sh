# Debian packages the build needs, shared by ./run and ./test.
BUILD_PACKAGES=(
    ca-certificates g++ cmake make pkg-config
    libshp-dev libproj-dev proj-data proj-bin libcli11-dev zlib1g-dev libminizip-dev
    # libxml2 judges the well-formedness of the documents in the fuzz harnesses
    libxml2-dev
    # ISA-L deflates the chunks of a KMZ; libdeflate is measured beside it by kmz_bench
    libisal-dev libdeflate-dev
    # fmt's Dragonbox gives the shortest digits of the native document's coordinates
    libfmt-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    # libxml2 reads regionated archives back in their tests and benchmark
    libxml2-dev
    qt6-base-dev fonts-nanum
    # the manual page of sendaro-convert, and cpack's Debian package (dpkg-shlibdeps, file)
    help2man dpkg-dev file
)
# The packaging checks: lintian, the desktop entry's and AppStream validators, the completion
# framework and man for formatting the manual pages; python3 and unzip read KMZ archives back;
# xmllint checks documents against the KML schema.
# clang-format and clang-tidy (with run-clang-tidy) check the sources.
TEST_PACKAGES=(locales lintian desktop-file-utils appstream bash-completion man-db python3 unzip
    libxml2-utils clang-format clang-tidy)
